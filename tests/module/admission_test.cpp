// Which requests and completions each reader state admits. A refused one
// answers PNR_UNEXPECTED and has no effect at all: no file call, no answer,
// no reference taken or given back, the state as it was.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "reader_test_support.h"

namespace zevr::test {
namespace {

// One call that the host or its file object can make on the component. The stream requests are
// tried with stream 0 and with stream 1, because the number can decide: in Ready GetPacket(0) is
// admitted and GetPacket(1) is refused, while Fragmenting admits both.
enum class Probe {
    InitDone,
    SeekDone,
    ReadDone,
    GetFileHeader,
    GetStreamHeader0,
    GetStreamHeader1,
    GetPacket0,
    GetPacket1
};

// A probe's position here is its column in kAdmission. Moving or adding one needs the same change
// in every row, or a result is checked against another probe's column.
constexpr Probe kProbes[] = {Probe::InitDone,      Probe::SeekDone,         Probe::ReadDone,
                             Probe::GetFileHeader, Probe::GetStreamHeader0, Probe::GetStreamHeader1,
                             Probe::GetPacket0,    Probe::GetPacket1};

const char* probeName(Probe probe) {
    switch (probe) {
        case Probe::InitDone: return "InitDone";
        case Probe::SeekDone: return "SeekDone";
        case Probe::ReadDone: return "ReadDone";
        case Probe::GetFileHeader: return "GetFileHeader";
        case Probe::GetStreamHeader0: return "GetStreamHeader(0)";
        case Probe::GetStreamHeader1: return "GetStreamHeader(1)";
        case Probe::GetPacket0: return "GetPacket(0)";
        case Probe::GetPacket1: return "GetPacket(1)";
    }
    return "?";
}

// The completions report PNR_OK, so that a refusal comes from what the component admits and not
// from a failed file operation. The buffer matters to ReadDone alone.
rma::PN_RESULT send(ComponentUnderTest& c, Probe probe, rma::IRMABuffer* buffer) {
    switch (probe) {
        case Probe::InitDone: return c.fileResponse->InitDone(rma::PNR_OK);
        case Probe::SeekDone: return c.fileResponse->SeekDone(rma::PNR_OK);
        case Probe::ReadDone: return c.fileResponse->ReadDone(rma::PNR_OK, buffer);
        case Probe::GetFileHeader: return c.format->GetFileHeader();
        case Probe::GetStreamHeader0: return c.format->GetStreamHeader(0);
        case Probe::GetStreamHeader1: return c.format->GetStreamHeader(1);
        case Probe::GetPacket0: return c.format->GetPacket(0);
        case Probe::GetPacket1: return c.format->GetPacket(1);
    }
    return rma::PNR_OK;
}

// The one admission table: per state, whether each probe (in the order of
// kProbes) is admitted.
struct AdmissionRow {
    State state;
    // A row with too few entries still compiles, and the entries left out count as refused, so a
    // new probe needs its column filled in by hand in each row.
    std::array<bool, 8> admitted;  // InitDone SeekDone ReadDone GetFileHeader GSH(0) GSH(1) GP(0) GP(1)
};

// clang-format off
constexpr AdmissionRow kAdmission[] = {
    {State::Ready,            {0, 0, 0, 1, 1, 0, 1, 0}},
    {State::InitPending,      {1, 0, 0, 0, 0, 0, 0, 0}},
    {State::FileHeaderSeek,   {0, 1, 0, 0, 0, 0, 0, 0}},
    {State::FileHeaderRead,   {0, 0, 1, 0, 0, 0, 0, 0}},
    {State::StreamHeaderSeek, {0, 1, 0, 0, 0, 0, 0, 0}},
    {State::StreamHeaderRead, {0, 0, 1, 0, 0, 0, 0, 0}},
    {State::IndexSeek,        {0, 1, 0, 0, 0, 0, 0, 0}},
    {State::IndexChunkRead,   {0, 0, 1, 0, 0, 0, 0, 0}},
    {State::IndexRead,        {0, 0, 1, 0, 0, 0, 0, 0}},
    {State::FirstFrameSeek,   {0, 1, 0, 0, 0, 0, 0, 0}},
    {State::FrameRead,        {0, 0, 1, 0, 0, 0, 0, 0}},
    {State::KeyFrameSeek,     {0, 1, 0, 0, 0, 0, 0, 0}},
    {State::Fragmenting,      {0, 0, 0, 0, 0, 0, 1, 1}},
};
// clang-format on

TEST(Admission, EveryRequestAndCompletionInEveryState) {
    const auto file = writer::buildRecording(heldFrameRecording());
    // A view into file, which therefore has to live as long as the loops that make buffers from
    // it.
    const std::span<const std::uint8_t> someBytes(file.data(), 1960);
    for (const AdmissionRow& row : kAdmission) {
        for (std::size_t p = 0; p < std::size(kProbes); ++p) {
            const Probe probe = kProbes[p];
            SCOPED_TRACE(std::string(stateName(row.state)) + " / " + probeName(probe));
            // Each pair of state and probe gets a new component, since an admitted probe moves
            // things on. Completions are deferred so that the component stays in the state under
            // test until the probe is sent.
            ComponentUnderTest c(file, deferred({.recordOrder = true}));
            ASSERT_NO_FATAL_FAILURE(reachState(c, row.state));
            // The buffer is made before the log is cleared and the first snapshot is taken, so
            // that making it is not counted as an effect of the probe.
            auto buffer = hostBuffer(c, someBytes);
            c.host.ledger().clearRefLog();
            const Snapshot before = snapshot(c);

            const rma::PN_RESULT result = send(c, probe, buffer.get());
            const Snapshot after = snapshot(c);
            if (row.admitted[p]) {
                EXPECT_EQ(result, rma::PNR_OK);
                // PNR_OK alone does not prove admission: something must have happened as well. One
                // of the three signs is enough, so a probe that just answers passes as well as one
                // that just starts file work.
                const bool acted = after.state != before.state || after.fileCalls > before.fileCalls ||
                                   after.answers > before.answers;
                EXPECT_TRUE(acted) << after.describe();
            } else {
                EXPECT_EQ(result, rma::PNR_UNEXPECTED);
                EXPECT_EQ(after.describe(), before.describe());
                // The operation under way is not disturbed: its completion
                // still does its work.
                if (before.pending > 0) {
                    ASSERT_TRUE(c.host.file().pump());
                    EXPECT_NE(c.component->readerState(), row.state);
                }
            }
            // An admitted probe may have queued new file work. That is dropped, and the test's own
            // buffer reference given up, before finish() looks for references that were not given
            // back.
            c.host.file().discardPending();
            buffer.reset();
            EXPECT_EQ(c.finish(), "");
        }
    }
}

// The requests that start file work need the class factory, the file object
// and the response, all three.
TEST(Admission, RequestsWithoutEveryServiceAreRefused) {
    // Each setup leaves at least one of the services absent. The steps differ because a service
    // can be absent in two ways: never given, or given and later taken away by a null argument or
    // by Close.
    struct Setup {
        const char* name;
        std::function<void(ComponentUnderTest&)> prepare;
    };
    const Setup setups[] = {
        {"new component", [](ComponentUnderTest&) {}},
        {"InitFileFormat without InitPlugin",
         [](ComponentUnderTest& c) {
             c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject());
         }},
        {"InitPlugin without InitFileFormat",
         [](ComponentUnderTest& c) { c.plugin->InitPlugin(c.host.contextUnknown()); }},
        {"InitFileFormat without a file object",
         [](ComponentUnderTest& c) {
             c.plugin->InitPlugin(c.host.contextUnknown());
             c.format->InitFileFormat(nullptr, c.host.formatResponse(), nullptr);
         }},
        {"InitFileFormat without response and file object after the headers",
         [](ComponentUnderTest& c) {
             // The headers are read first and the index is checked, so that the refusals which
             // follow cannot come from a missing index. What the component lacks is the response
             // and the file object.
             c.openWithHeaders();
             ASSERT_TRUE(c.holdsIndex());
             c.format->InitFileFormat(nullptr, nullptr, nullptr);
         }},
        {"after Close",
         [](ComponentUnderTest& c) {
             c.openWithHeaders();
             ASSERT_TRUE(c.holdsIndex());
             c.format->Close();
             EXPECT_FALSE(c.holdsIndex());
         }},
    };
    // Seek is tried here too, although it has no column in kAdmission.
    const std::function<rma::PN_RESULT(ComponentUnderTest&)> requests[] = {
        [](ComponentUnderTest& c) { return c.format->GetFileHeader(); },
        [](ComponentUnderTest& c) { return c.format->GetStreamHeader(0); },
        [](ComponentUnderTest& c) { return c.format->GetPacket(0); },
        [](ComponentUnderTest& c) { return c.format->Seek(0); },
    };
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.name);
        ComponentUnderTest c(writer::RecordingPlan{}, deferred({.recordOrder = true}));
        ASSERT_NO_FATAL_FAILURE(setup.prepare(c));
        // Whatever the setup left in the queue is dropped before the snapshot, so that the
        // requests are measured against an idle file object.
        c.host.file().discardPending();
        c.host.ledger().clearRefLog();
        // One snapshot serves the whole list of requests. Comparing each of them with it also
        // shows that a refused request does not prepare the way for the next one.
        const Snapshot before = snapshot(c);
        for (std::size_t r = 0; r < std::size(requests); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(requests[r](c), rma::PNR_UNEXPECTED);
            EXPECT_EQ(snapshot(c).describe(), before.describe());
        }
        EXPECT_EQ(c.finish(), "");
    }
}

// After Close every service is gone: the completion of an operation that
// was under way is refused, whether the file object delivers it or not, and
// the buffer it brings is not kept.
TEST(Admission, CompletionAfterCloseIsRefusedAndItsBufferIsNotKept) {
    // The states in which a file operation is in flight. Ready and Fragmenting are left out
    // because they admit no completion, as their rows in kAdmission show.
    const State underWay[] = {State::InitPending,      State::FileHeaderSeek,   State::FileHeaderRead,
                              State::StreamHeaderSeek, State::StreamHeaderRead, State::IndexSeek,
                              State::IndexChunkRead,   State::IndexRead,        State::FirstFrameSeek,
                              State::FrameRead,        State::KeyFrameSeek};
    const auto file = writer::buildRecording(heldFrameRecording());
    for (const State state : underWay) {
        SCOPED_TRACE(stateName(state));
        ComponentUnderTest c(file, deferred({.recordOrder = true}));
        ASSERT_NO_FATAL_FAILURE(reachState(c, state));
        ASSERT_EQ(c.host.file().pending(), 1u);
        ASSERT_EQ(c.format->Close(), rma::PNR_OK);
        // Close does not reset the state, and in this state the matching completion would be
        // admitted. The refusal below therefore comes from the services being gone, not from the
        // state.
        EXPECT_EQ(c.component->readerState(), state);

        auto buffer = hostBuffer(c, std::span<const std::uint8_t>(file).first(1960));
        c.host.ledger().clearRefLog();
        const Snapshot before = snapshot(c);
        // Close adds a file call of its own at the end, so the operation under way is the entry
        // before it. With the calls Init, Seek, Close the size is 3, and index 1 is the Seek.
        const auto& lastCall = c.host.file().calls()[c.host.file().calls().size() - 2];  // before Close
        rma::PN_RESULT result = rma::PNR_OK;
        // The completion has to match the operation under way. Any other kind would be refused
        // because of the state, and the test would show nothing about Close.
        switch (lastCall.op) {
            case host::MemoryFileObject::Op::Init: result = c.fileResponse->InitDone(rma::PNR_OK); break;
            case host::MemoryFileObject::Op::Seek: result = c.fileResponse->SeekDone(rma::PNR_OK); break;
            case host::MemoryFileObject::Op::Read:
                result = c.fileResponse->ReadDone(rma::PNR_OK, buffer.get());
                break;
            case host::MemoryFileObject::Op::Close: FAIL() << "Close was the last call before Close";
        }
        EXPECT_EQ(result, rma::PNR_UNEXPECTED);
        EXPECT_EQ(snapshot(c).describe(), before.describe());
        // The one reference left is the test's own: a component that had kept the buffer would
        // make it 2.
        EXPECT_EQ(dynamic_cast<host::Buffer*>(buffer.get())->count(), 1u);

        // The file object's own completion, delivered after Close.
        ASSERT_TRUE(c.host.file().pump());
        Snapshot afterPump = snapshot(c);
        // The fields are compared one by one, without the number of pending operations, because
        // the delivery itself takes an entry out of the queue.
        EXPECT_EQ(afterPump.state, state);
        EXPECT_EQ(afterPump.answers, before.answers);
        EXPECT_EQ(afterPump.fileCalls, before.fileCalls);
        EXPECT_EQ(afterPump.reports, before.reports);
        EXPECT_EQ(afterPump.creations, before.creations);
        buffer.reset();
        EXPECT_EQ(c.finish(), "");
    }
}

// InitFileFormat accepts a missing response and still starts Init on the file object. It is the
// completion that is refused, so the component stays in InitPending and never reaches a state that
// admits requests.
TEST(Admission, InitDoneWithoutResponseIsRefused) {
    ComponentUnderTest c(writer::RecordingPlan{}, deferred());
    c.plugin->InitPlugin(c.host.contextUnknown());
    ASSERT_EQ(c.format->InitFileFormat(nullptr, nullptr, c.host.fileObject()), rma::PNR_OK);
    EXPECT_EQ(c.component->readerState(), State::InitPending);
    EXPECT_EQ(c.host.file().describeCalls(), "Init 5");
    // The queued completion is dropped, so that the direct call on the next line is the one
    // InitDone the component gets.
    c.host.file().discardPending();
    EXPECT_EQ(c.fileResponse->InitDone(rma::PNR_OK), rma::PNR_UNEXPECTED);
    EXPECT_EQ(c.component->readerState(), State::InitPending);
    EXPECT_TRUE(c.events().empty());
    EXPECT_EQ(c.finish(), "");
}

TEST(Admission, InitFileFormatWithoutFileObjectMakesNoCallAndKeepsTheState) {
    for (const State state : kEveryState) {
        SCOPED_TRACE(stateName(state));
        ComponentUnderTest c(heldFrameRecording(), deferred());
        ASSERT_NO_FATAL_FAILURE(reachState(c, state));
        const std::size_t calls = c.host.file().calls().size();
        const std::size_t answers = c.events().size();
        // Taken once the state is reached, when the component already holds its reference to the
        // file object. The count must then fall by exactly one when null takes its place.
        const rma::UINT32 fileCount = c.host.file().count();
        // Null is accepted as an argument and answered with PNR_OK, but it does not lead to
        // InitPending as a real file object does. In Ready the state alone would admit the
        // GetFileHeader below; it is refused there because the file object is gone.
        EXPECT_EQ(c.format->InitFileFormat(nullptr, c.host.formatResponse(), nullptr), rma::PNR_OK);
        EXPECT_EQ(c.host.file().calls().size(), calls);
        EXPECT_EQ(c.events().size(), answers);
        EXPECT_EQ(c.component->readerState(), state);
        // The file object held before is given back.
        EXPECT_EQ(c.host.file().count(), fileCount - 1);
        // Without a file object nothing can be read.
        EXPECT_EQ(c.format->GetFileHeader(), rma::PNR_UNEXPECTED);
        EXPECT_EQ(c.host.file().calls().size(), calls);
        c.host.file().discardPending();
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(Admission, SecondInitFileFormatGivesBackTheOldResponseAndFileObjectFirst) {
    const auto bytes = writer::buildRecording(writer::RecordingPlan{});
    ComponentUnderTest c(bytes, deferred({.recordOrder = true}));
    // Leaves a seek in the first file object's queue, to be delivered after the second pair has
    // taken over.
    ASSERT_NO_FATAL_FAILURE(reachState(c, State::FileHeaderSeek));
    auto& ledger = c.host.ledger();
    auto file2 = rma::RefPtr<host::MemoryFileObject>::adopt(ledger.make<host::MemoryFileObject>(
        host::Origin::Host, "second file", ledger, bytes, Mode::Deferred));
    auto response2 = rma::RefPtr<host::FormatResponse>::adopt(
        ledger.make<host::FormatResponse>(host::Origin::Host, "second response"));

    ledger.clearRefLog();
    ASSERT_EQ(c.format->InitFileFormat(nullptr, response2.get(), file2.get()), rma::PNR_OK);
    // Keeps the AddRef and Release entries of the log in their order and leaves out other kinds,
    // so that the comparison is about the exchange of references alone.
    std::vector<std::string> operations;
    for (const auto& event : ledger.refLog()) {
        if (event.op == host::Ledger::Op::AddRef || event.op == host::Ledger::Op::Release) {
            operations.push_back(std::string(event.op == host::Ledger::Op::AddRef ? "AddRef " : "Release ") +
                                 event.label);
        }
    }
    // The response is exchanged before the file object, and in each exchange the old object is
    // released before the new one is referenced.
    EXPECT_EQ(operations, (std::vector<std::string>{"Release format response", "AddRef second response",
                                                    "Release file object", "AddRef second file"}));
    EXPECT_EQ(c.component->readerState(), State::InitPending);
    EXPECT_EQ(file2->describeCalls(), "Init 5");

    // The first file object's seek completes into InitPending: refused.
    const std::size_t firstAnswers = c.events().size();
    ASSERT_TRUE(c.host.file().pump());
    EXPECT_EQ(c.component->readerState(), State::InitPending);
    EXPECT_EQ(c.events().size(), firstAnswers);
    EXPECT_TRUE(response2->events().empty());

    // The new pair serves from now on.
    ASSERT_TRUE(file2->pump());
    EXPECT_EQ(response2->kinds(), std::vector<EventKind>{EventKind::InitDone});
    ASSERT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
    file2->pumpAll();
    // Nothing is carried over from the first file object. Its seek for the file header does not
    // count here, so the second one gets a Seek to 0 of its own before the read.
    EXPECT_EQ(file2->describeCalls(), "Init 5, Seek 0, Read 88");
    ASSERT_EQ(response2->kinds(), (std::vector<EventKind>{EventKind::InitDone, EventKind::FileHeaderReady}));
    EXPECT_EQ(response2->events().back().status, rma::PNR_OK);
    EXPECT_EQ(c.events().size(), firstAnswers);

    // The last reference is given back here and not in finish(), because the test has to see the
    // second file object closed while it still holds it. Clearing the pointer keeps finish() and
    // the destructor from releasing the component a second time.
    ASSERT_EQ(c.unknown->Release(), 0u);
    c.unknown = nullptr;
    EXPECT_TRUE(file2->closed());
    // These two references belong to the test and not to the host, so they must go before finish()
    // checks that every object was given back.
    file2.reset();
    response2.reset();
    EXPECT_EQ(c.finish(), "");
}

}  // namespace
}  // namespace zevr::test

namespace zevr::test {
namespace {

// Close gives back the index, the stream header, the file object after
// closing it, the response, the factory and the sink, then the held frame;
// the state stays, and from then on nothing is admitted.
TEST(Admission, CloseGivesEverythingBackInOrderAndLeavesTheState) {
    ComponentUnderTest c(heldFrameRecording(), {.recordOrder = true});
    c.openWithHeaders();
    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    // One fragment has been answered and part of frame 0 is still to come. That is why the
    // component holds the frame's buffer and Close has something to release last.
    ASSERT_EQ(c.component->readerState(), State::Fragmenting);
    ASSERT_TRUE(c.holdsFrame());
    // Cleared after the opening, so that releaseOrder() lists what Close gives back and nothing
    // from the header reads.
    c.host.ledger().clearRefLog();

    ASSERT_EQ(c.format->Close(), rma::PNR_OK);
    // Reads: 1 file header, 2 header region, 3 index chunk header, 4 index
    // body, 5 frame 0. Sets: 1 file header, 2 stream header, 3 index holder;
    // the holder gives back the index body it holds as it goes.
    EXPECT_EQ(c.host.ledger().releaseOrder(),
              (std::vector<std::string>{"read 4", "Values 3", "read 4", "Values 2", "file object: Close",
                                        "file object", "format response", "class factory", "error sink",
                                        "read 5"}));
    EXPECT_EQ(c.component->readerState(), State::Fragmenting);
    EXPECT_FALSE(c.holdsFrame());
    EXPECT_FALSE(c.holdsIndex());

    c.host.ledger().clearRefLog();
    const Snapshot before = snapshot(c);
    // Fragmenting admits GetPacket for both stream numbers, so these two refusals come from the
    // missing services and not from the state.
    EXPECT_EQ(c.format->GetPacket(0), rma::PNR_UNEXPECTED);
    EXPECT_EQ(c.format->GetPacket(1), rma::PNR_UNEXPECTED);
    EXPECT_EQ(c.format->Seek(0), rma::PNR_UNEXPECTED);
    // A second Close finds nothing left to give back and still answers PNR_OK.
    EXPECT_EQ(c.format->Close(), rma::PNR_OK);
    EXPECT_EQ(snapshot(c).describe(), before.describe());
    EXPECT_EQ(c.finish(), "");
}

}  // namespace
}  // namespace zevr::test
