// The opening of a recording from InitFileFormat to StreamHeaderReady: the
// exact file operations, the answers, and the order of the two, with a file
// object that completes inside its calls and with one that completes later.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "host/fragment_reader.h"
#include "reader_test_support.h"

namespace zevr::test {
namespace {

using Op = host::MemoryFileObject::Op;
using Call = host::MemoryFileObject::Call;

// Tests that loop over this make the same checks whether a completion arrives inside the file call
// or only when the file object is pumped. Their pumpAll() calls matter for Deferred.
constexpr Mode kBothModes[] = {Mode::Immediate, Mode::Deferred};
const char* modeName(Mode mode) {
    return mode == Mode::Immediate ? "Immediate" : "Deferred";
}

// Reads four bytes with the lowest first, by walking from the last byte back to the first: 01 02
// 00 00 gives 0x0201, which is 513. The index is not checked, so offset + 3 must lie inside the
// file.
std::uint32_t wordAt(const std::vector<std::uint8_t>& file, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | file[offset + static_cast<std::size_t>(i)];
    }
    return value;
}

// An index size that is odd, so that the body read takes the pad byte too.
writer::RecordingPlan oddIndexRecording() {
    // The size becomes 16 * 16 + 1 = 257, for which headerCalls() expects a body read of 258. With
    // an even size the rounding would not show in the call list.
    writer::RecordingPlan plan;
    plan.indexSizeOverride = 16 * 16 + 1;
    plan.trailer = {0xEE, 0xEF};
    return plan;
}

// Derives the expected operations from the bytes of the recording itself, so one list serves plans
// with different frame and index sizes. The file must be a complete recording, since its size
// words are read without checks.
std::vector<Call> headerCalls(const std::vector<std::uint8_t>& file) {
    // The size at 2040 counts from byte 2044, so the index chunk begins at 2044 + moviSize and its
    // own size word lies 4 bytes further. A moviSize of 1000 puts the chunk at 3044 and that word
    // at 3048.
    const std::uint32_t moviSize = wordAt(file, 2040);
    const std::uint32_t indexSize = wordAt(file, 2044 + moviSize + 4);
    // The reads of 88 and 1960 bytes meet at 88 and together cover the first 2048 bytes. The index
    // body is read straight after its 8-byte chunk header, with no seek between. The index lies
    // behind the frames, so a last seek has to return to the first frame at 2048.
    return {{Op::Init, 5},    {Op::Seek, 0},
            {Op::Read, 88},   {Op::Seek, 88},
            {Op::Read, 1960}, {Op::Seek, 2044 + moviSize},
            {Op::Read, 8},    {Op::Read, indexSize + (indexSize & 1u)},
            {Op::Seek, 2048}};
}

// Turns a call list into one line such as "Init 5, Seek 0", so that a failed comparison prints
// both sequences in readable form.
std::string describe(const std::vector<Call>& calls) {
    std::string out;
    for (const Call& call : calls) {
        // The suffix makes a relative seek differ from an absolute one with the same number;
        // without it the two would compare equal as text.
        out += std::string(out.empty() ? "" : ", ") + host::fileOpName(call.op) + " " +
               std::to_string(call.argument) + (call.relative ? " (relative)" : "");
    }
    return out;
}

// The flag insideRequest is raised only while a request is running. The callback copies it for
// each answer, which tells an answer given before the request returns from one given later.
TEST(HeaderSequence, ImmediateFileObjectAnswersEveryRequestInsideIt) {
    const auto file = writer::buildRecording(oddIndexRecording());
    ComponentUnderTest c(file);
    bool insideRequest = false;
    std::vector<bool> answeredInside;
    std::vector<State> stateAtAnswer;
    std::vector<bool> indexAtAnswer;
    // State and index are sampled at the moment of the answer, because by the time the request
    // returns they could have moved on.
    c.host.response().onAnswer = [&](const FormatResponse::Event&) {
        answeredInside.push_back(insideRequest);
        stateAtAnswer.push_back(c.component->readerState());
        indexAtAnswer.push_back(c.holdsIndex());
    };

    // The plugin gets its context before the file format is initialised; the tests in this file
    // that make these calls themselves keep that order.
    ASSERT_EQ(c.plugin->InitPlugin(c.host.contextUnknown()), rma::PNR_OK);
    insideRequest = true;
    EXPECT_EQ(c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject()), rma::PNR_OK);
    insideRequest = false;
    // The whole list of answers is compared after each request, so a surplus or early answer fails
    // here as well as a missing one.
    EXPECT_EQ(c.kinds(), std::vector<EventKind>{EventKind::InitDone});

    insideRequest = true;
    EXPECT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
    insideRequest = false;
    EXPECT_EQ(c.kinds(), (std::vector<EventKind>{EventKind::InitDone, EventKind::FileHeaderReady}));

    insideRequest = true;
    EXPECT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
    insideRequest = false;
    EXPECT_EQ(c.kinds(), (std::vector<EventKind>{EventKind::InitDone, EventKind::FileHeaderReady,
                                                 EventKind::StreamHeaderReady}));
    EXPECT_EQ(answeredInside, (std::vector<bool>{true, true, true}));
    // Every answer finds the reader Ready, and the stream header's the index loaded.
    EXPECT_EQ(stateAtAnswer, (std::vector<State>{State::Ready, State::Ready, State::Ready}));
    EXPECT_EQ(indexAtAnswer, (std::vector<bool>{false, false, true}));

    // The index of 257 bytes must show up here as "Read 258", and no operation beyond the nine
    // expected may have been made.
    EXPECT_EQ(describe(c.host.file().calls()), describe(headerCalls(file)));
    for (const auto& event : c.events()) {
        EXPECT_EQ(event.status, rma::PNR_OK);
    }
    EXPECT_EQ(c.component->readerState(), State::Ready);
    EXPECT_TRUE(c.holdsIndex());
    // The callback refers to locals declared after c, which are destroyed before it. It is removed
    // so that nothing during teardown can call into them.
    c.host.response().onAnswer = nullptr;
    EXPECT_EQ(c.finish(), "");
}

// Walks the chain one completion at a time and checks state, call count and answer count after
// each step. This pins down which state waits for which operation, something the immediate run
// passes through too quickly to show.
TEST(HeaderSequence, DeferredFileObjectMovesOneOperationPerCompletion) {
    const auto file = writer::buildRecording(oddIndexRecording());
    const std::vector<Call> expected = headerCalls(file);
    ComponentUnderTest c(file, deferred());
    ASSERT_EQ(c.plugin->InitPlugin(c.host.contextUnknown()), rma::PNR_OK);

    // One row per request or completion. The counts are running totals, not increments, so a row
    // where calls stays the same is a step that issued no new file operation.
    struct Step {
        const char* what;
        State state;           // after the step
        std::size_t calls;     // file calls made so far
        std::size_t answers;   // answers given so far
        EventKind lastAnswer;  // meaningful when answers > 0
    };
    // clang-format off
    const Step steps[] = {
        {"InitFileFormat",     State::InitPending,      1, 0, EventKind::InitDone},
        {"pump Init",          State::Ready,            1, 1, EventKind::InitDone},
        {"GetFileHeader",      State::FileHeaderSeek,   2, 1, EventKind::InitDone},
        {"pump Seek 0",        State::FileHeaderRead,   3, 1, EventKind::InitDone},
        {"pump Read 88",       State::Ready,            3, 2, EventKind::FileHeaderReady},
        {"GetStreamHeader(0)", State::StreamHeaderSeek, 4, 2, EventKind::FileHeaderReady},
        {"pump Seek 88",       State::StreamHeaderRead, 5, 2, EventKind::FileHeaderReady},
        {"pump Read 1960",     State::IndexSeek,        6, 2, EventKind::FileHeaderReady},
        {"pump index seek",    State::IndexChunkRead,   7, 2, EventKind::FileHeaderReady},
        {"pump Read 8",        State::IndexRead,        8, 2, EventKind::FileHeaderReady},
        {"pump index body",    State::FirstFrameSeek,   9, 2, EventKind::FileHeaderReady},
        {"pump Seek 2048",     State::Ready,            9, 3, EventKind::StreamHeaderReady},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string what = step.what;
        // The step's text is also its selector: the three request names make a request, and any
        // other text completes one pending operation. A new request row therefore needs its own
        // branch here, or it would pump instead.
        if (what == "InitFileFormat") {
            ASSERT_EQ(c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject()),
                      rma::PNR_OK);
        } else if (what == "GetFileHeader") {
            ASSERT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
        } else if (what == "GetStreamHeader(0)") {
            ASSERT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
        } else {
            // A row that expects a completion when nothing is outstanding must stop the test, as
            // the later rows build on it.
            ASSERT_TRUE(c.host.file().pump());
        }
        EXPECT_EQ(c.component->readerState(), step.state) << stateName(c.component->readerState());
        ASSERT_EQ(c.host.file().calls().size(), step.calls);
        // Ready means that nothing is outstanding, and every other state in the table waits for
        // exactly one operation. Two overlapping requests to the file would show up here.
        EXPECT_EQ(c.host.file().pending(), step.state == State::Ready ? 0u : 1u);
        // The count asserted just before makes both back() and the index valid. After "pump Seek
        // 0" three calls have been made, so the newest must equal expected[2], the read of 88.
        EXPECT_EQ(c.host.file().calls().back(), expected[step.calls - 1]) << c.host.file().describeCalls();
        // This has to be an ASSERT, because the checks below take the last event and the code
        // after the loop indexes events 1 and 2.
        ASSERT_EQ(c.events().size(), step.answers);
        if (step.answers > 0) {
            EXPECT_EQ(c.events().back().kind, step.lastAnswer);
            EXPECT_EQ(c.events().back().status, rma::PNR_OK);
        }
    }
    // The loop looks only at the newest call of each step; this compares the complete history,
    // including the text form of relative seeks.
    EXPECT_EQ(describe(c.host.file().calls()), describe(expected));

    // What the host holds: a file header announcing one stream, a stream header.
    const auto& fileHeader = c.events()[1];
    // Event 0 is InitDone, so the file header is event 1 and the stream header event 2. The values
    // are dereferenced next, hence the ASSERT.
    ASSERT_NE(fileHeader.values, nullptr);
    EXPECT_EQ(fileHeader.values->names(), std::vector<std::string>{"StreamCount"});
    EXPECT_EQ(fileHeader.values->ulong32("StreamCount"), 1u);
    const auto& streamHeader = c.events()[2];
    ASSERT_NE(streamHeader.values, nullptr);
    EXPECT_EQ(streamHeader.values->ulong32("StreamNumber"), 0u);
    EXPECT_EQ(streamHeader.values->properties().size(), 10u);
    EXPECT_EQ(c.finish(), "");
}

// StreamHeaderReady carries the status of the seek to the first frame and of
// nothing else: the statuses of the other seeks and reads of the chain are
// not looked at.
TEST(HeaderSequence, StreamHeaderReadyCarriesTheStatusOfTheFirstFrameSeekOnly) {
    // The two failure codes differ on purpose. If the status of another operation leaked into the
    // answer, it could not be mistaken for that of the last seek.
    constexpr rma::PN_RESULT kSeekFailure = 0x80004005u;
    constexpr rma::PN_RESULT kOtherFailure = rma::PNR_INVALID_FILE;
    struct Case {
        const char* name;
        std::set<unsigned> failingSeeks;  // of the chain, from 1: 88, index, 2048
        std::set<unsigned> failingReads;  // of the chain, from 1: 1960, 8, body; bytes still delivered
        rma::PN_RESULT expected;
    };
    // The last two rows fail several operations at once, with different codes. They show that an
    // earlier failure neither replaces the status of the final seek nor stops the chain before it.
    const Case cases[] = {
        {"nothing fails", {}, {}, rma::PNR_OK},
        {"seek to 2048 fails", {3}, {}, kSeekFailure},
        {"seek to 88 fails", {1}, {}, rma::PNR_OK},
        {"stream header read fails", {}, {1}, rma::PNR_OK},
        {"index chunk read fails", {}, {2}, rma::PNR_OK},
        {"index body read fails", {}, {3}, rma::PNR_OK},
        {"every read and the seek to 2048 fail", {3}, {1, 2, 3}, kSeekFailure},
        {"seek to 88 and the seek to 2048 fail", {1, 3}, {}, kSeekFailure},
    };
    const auto file = writer::buildRecording(writer::RecordingPlan{});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Deferred mode leaves each operation pending until the loop below completes it, which
        // lets the test choose a status for each read.
        ComponentUnderTest c(file, deferred());
        c.open();
        c.format->GetFileHeader();
        // The file header must be finished first: its seek and read would otherwise be counted
        // among those of the stream header chain.
        c.host.file().pumpAll();
        for (unsigned seek : test.failingSeeks) {
            const rma::PN_RESULT status = seek == 3 ? kSeekFailure : kOtherFailure;
            // Faults are numbered over all seeks of the file object, so the chain's seek 1 is the
            // object's second and its seek 3 the fourth.
            c.host.file().addFault({.op = Op::Seek, .nth = seek + 1, .status = status});  // Seek 0 came first
        }
        const std::size_t answers = c.events().size();
        ASSERT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
        unsigned reads = 0;
        // Each pass completes the one outstanding operation, which may issue the next. The loop
        // ends when a completion issues nothing more.
        while (c.host.file().pending() > 0) {
            // The newest call is the one still pending. It is examined before the completion
            // below, which can append to the list and leave this reference dangling.
            const Call& next = c.host.file().calls().back();
            // The increment sits behind the && and so runs for each read, listed or not, but never
            // for a seek. That keeps the numbers in step with failingReads.
            if (next.op == Op::Read && test.failingReads.contains(++reads)) {
                EXPECT_EQ(completeLastReadWith(c, file, kOtherFailure), rma::PNR_OK);
            } else {
                ASSERT_TRUE(c.host.file().pump());
            }
        }
        // All nine operations are expected in every case: a failing status changes neither their
        // order nor their arguments.
        EXPECT_EQ(describe(c.host.file().calls()), describe(headerCalls(file)));
        ASSERT_EQ(c.events().size(), answers + 1);
        const auto& answer = c.events().back();
        EXPECT_EQ(answer.kind, EventKind::StreamHeaderReady);
        EXPECT_EQ(answer.status, test.expected);
        ASSERT_NE(answer.values, nullptr);
        EXPECT_EQ(answer.values->properties().size(), 10u);
        // Even a failed status on an index read leads to no report, and the index is still held,
        // because the bytes arrived.
        EXPECT_TRUE(c.host.sink().reports().empty());
        EXPECT_TRUE(c.holdsIndex());
        EXPECT_EQ(c.finish(), "");
    }
}

// A host may ask for the stream header from within the answer to its file header request. In
// Immediate mode the whole second chain then runs nested inside GetFileHeader(); in Deferred mode
// the nested call only starts it and pumpAll() finishes it.
TEST(HeaderSequence, StreamHeaderRequestedFromInsideFileHeaderReadyIsAdmitted) {
    for (const Mode mode : kBothModes) {
        for (const bool accepted : {true, false}) {
            SCOPED_TRACE(std::string(modeName(mode)) + (accepted ? ", accepted file" : ", refused file"));
            auto file = writer::buildRecording(writer::RecordingPlan{});
            if (!accepted) {
                file[76] = 2;  // version 2.0
            }
            ComponentUnderTest c(file, {.mode = mode});
            c.open();
            std::vector<rma::PN_RESULT> nested;
            std::vector<State> stateInside;
            // The callback also sees the StreamHeaderReady that its own request produces. Without
            // the test on the kind it would issue a further request for that answer.
            c.host.response().onAnswer = [&](const FormatResponse::Event& event) {
                if (event.kind == EventKind::FileHeaderReady) {
                    stateInside.push_back(c.component->readerState());
                    nested.push_back(c.format->GetStreamHeader(0));
                }
            };
            ASSERT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
            c.host.file().pumpAll();
            c.host.response().onAnswer = nullptr;
            // One entry means that the callback made its request once, and Ready means that the
            // reader had left its header states before it gave the answer.
            EXPECT_EQ(stateInside, std::vector<State>{State::Ready});
            EXPECT_EQ(nested, std::vector<rma::PN_RESULT>{rma::PNR_OK});
            EXPECT_EQ(c.kinds(), (std::vector<EventKind>{EventKind::InitDone, EventKind::FileHeaderReady,
                                                         EventKind::StreamHeaderReady}));
            // The refusal shows only in the status of the file header. The stream header is still
            // delivered with success and through the same file operations.
            EXPECT_EQ(c.events()[1].status, accepted ? rma::PNR_OK : rma::PNR_INVALID_FILE);
            EXPECT_EQ(c.events()[2].status, rma::PNR_OK);
            EXPECT_EQ(describe(c.host.file().calls()), describe(headerCalls(file)));
            EXPECT_EQ(c.component->readerState(), State::Ready);
            EXPECT_EQ(c.finish(), "");
        }
    }
}

TEST(HeaderSequence, FirstPacketReadsFrameZeroWithoutAnotherSeek) {
    for (const Mode mode : kBothModes) {
        SCOPED_TRACE(modeName(mode));
        writer::RecordingPlan plan;
        plan.frames[0].length = 301;  // odd: the pad byte is read with it
        const auto file = writer::buildRecording(plan);
        ComponentUnderTest c(file, {.mode = mode});
        c.openWithHeaders();
        ASSERT_EQ(c.events().back().kind, EventKind::StreamHeaderReady);
        // The header chain ended with its seek to 2048, so the file already stands at frame 0 and
        // the first packet can go straight to reading.
        EXPECT_EQ(c.host.file().position(), 2048u);
        c.host.file().clearCalls();

        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        c.host.file().pumpAll();
        // One read takes the chunk header, the frame and its pad byte: 8 + 301 + 1 = 310.
        EXPECT_EQ(c.host.file().describeCalls(), "Read 310");
        ASSERT_EQ(c.events().back().kind, EventKind::PacketReady);
        const auto decoded = host::decodeFragment(c.events().back().payload);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.fragment.frameNumber, 0u);
        EXPECT_EQ(decoded.fragment.fragmentNumber, 0u);
        EXPECT_EQ(decoded.fragment.fragmentCount, 1u);
        // The pad byte stays in the payload, giving 302 bytes rather than 301. The size is
        // asserted first because memcmp reads that many bytes.
        ASSERT_EQ(decoded.fragment.frameBytes.size(), 302u);
        // The frame data starts 8 bytes after 2048, so the chunk header must not appear in the
        // fragment.
        EXPECT_EQ(std::memcmp(decoded.fragment.frameBytes.data(), file.data() + 2048 + 8, 302), 0);
        EXPECT_EQ(c.events().back().time, 0u);
        EXPECT_EQ(c.finish(), "");
    }
}

// The status of the file object's Init is passed on unchanged in InitDone. A failure does not
// block the reader: GetFileHeader() is still accepted and answered.
TEST(HeaderSequence, InitDoneCarriesTheFileObjectsStatus) {
    for (const Mode mode : kBothModes) {
        for (const rma::PN_RESULT status : {rma::PNR_OK, rma::PNR_INVALID_FILE, 0x80004005u}) {
            SCOPED_TRACE(std::string(modeName(mode)) + " " + std::to_string(status));
            ComponentUnderTest c(writer::RecordingPlan{}, {.mode = mode});
            if (status != rma::PNR_OK) {
                c.host.file().addFault({.op = Op::Init, .nth = 1, .status = status});
            }
            c.open();
            ASSERT_EQ(c.kinds(), std::vector<EventKind>{EventKind::InitDone});
            EXPECT_EQ(c.events().back().status, status);
            // Ready whatever the status.
            EXPECT_EQ(c.component->readerState(), State::Ready);
            EXPECT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
            c.host.file().pumpAll();
            // Only the kind of the answer is checked, since the point is that a request after a
            // failed Init still gets one.
            EXPECT_EQ(c.events().back().kind, EventKind::FileHeaderReady);
            EXPECT_EQ(c.finish(), "");
        }
    }
}

}  // namespace
}  // namespace zevr::test
