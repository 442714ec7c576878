// Frames that cannot be delivered: failed and short reads, chunks that are
// not frame chunks, lengths too large to fragment, an index shorter than the
// frame count, and fragment buffers or packets that cannot be made.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string_view>

#include "host/buffer.h"
#include "playback_checks.h"

namespace zevr::test {
namespace {

constexpr const char* kReadFailed = "Corrupt file: packet Read failed";
constexpr const char* kInvalidPacket = "Corrupt file: invalid packet";

// Frame 2 fails; frames 0 and 1 are delivered first, so that the clock and
// the frame number have moved.
constexpr std::uint32_t kFailingFrame = 2;
constexpr unsigned kFailingFrameRead = 4 + kFailingFrame + 1;  // after the four header-sequence reads
const std::vector<std::uint32_t> kLengths = {300, 700, 1000, 50};

void playUpTo(ComponentUnderTest& c, std::uint32_t frame) {
    while (c.component->currentFrameNumber() < frame) {
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        c.host.file().pumpAll();
        ASSERT_EQ(c.events().back().kind, EventKind::PacketReady);
    }
}

struct FrameFailure {
    std::string name;
    std::function<void(writer::RecordingPlan&)> edit;
    std::optional<FileFault> fault;
    const char* report;
    bool readMade;       // the failing frame costs a Read
    bool retryDelivers;  // the file stayed at the chunk, so the next request delivers the frame
};

std::vector<FrameFailure> frameFailures() {
    const auto noEdit = [](writer::RecordingPlan&) {};
    std::vector<FrameFailure> cases = {
        {"read status PNR_INVALID_FILE", noEdit,
         fileFault(FileOp::Read, kFailingFrameRead, FaultAction::FailStatus, rma::PNR_INVALID_FILE),
         kReadFailed, true, true},
        {"read status PNR_OUTOFMEMORY", noEdit,
         fileFault(FileOp::Read, kFailingFrameRead, FaultAction::FailStatus, rma::PNR_OUTOFMEMORY),
         kReadFailed, true, true},
        {"read without a buffer", noEdit, fileFault(FileOp::Read, kFailingFrameRead, FaultAction::NullBuffer),
         kInvalidPacket, true, true},
    };
    for (rma::UINT32 limit : {0u, 4u, 7u}) {
        cases.push_back(
            {"read of " + std::to_string(limit) + " bytes", noEdit,
             fileFault(FileOp::Read, kFailingFrameRead, FaultAction::ShortRead, rma::PNR_OK, limit),
             kInvalidPacket, true, false});
    }
    const std::array<std::uint8_t, 4> zeroEnded = {'0', '0', 'd', 0};
    const writer::FourCC ids[] = {"01wb",
                                  "JUNK",
                                  "LIST",
                                  "idx1",
                                  "00dd",
                                  "00dB",
                                  "00Db",
                                  "0 db",
                                  "10db",
                                  "11db",
                                  "00cb",
                                  "00d ",
                                  writer::FourCC::fromBytes(zeroEnded)};
    for (const writer::FourCC& id : ids) {
        cases.push_back({"chunk id \"" + id.printable() + "\"",
                         [id](writer::RecordingPlan& plan) { plan.frames[kFailingFrame].chunkId = id; },
                         std::nullopt, kInvalidPacket, true, false});
    }
    for (std::uint32_t length : {32112151u, 32112152u, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        cases.push_back(
            {"dwChunkLength " + std::to_string(length),
             [length](writer::RecordingPlan& plan) { plan.frames[kFailingFrame].indexLength = length; },
             std::nullopt, kInvalidPacket, false, false});
    }
    return cases;
}

TEST(FrameFailures, EachFailureReportsAndEndsTheStreamLeavingTheFrameNumber) {
    for (const FrameFailure& failure : frameFailures()) {
        for (bool sink : {true, false}) {
            for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
                SCOPED_TRACE(failure.name + (sink ? ", with" : ", without") + " an error sink" +
                             (mode == Mode::Immediate ? ", immediate" : ", deferred"));
                writer::RecordingPlan plan = recordingWithLengths(kLengths);
                failure.edit(plan);
                ComponentUnderTest c(plan, {.offerSink = sink, .mode = mode});
                c.openWithHeaders();
                playUpTo(c, kFailingFrame);
                ASSERT_EQ(c.component->currentPacketTime(), kFailingFrame * kPeriod66);
                if (failure.fault) {
                    c.host.file().addFault(*failure.fault);
                }
                const std::size_t events = c.events().size();
                const std::size_t calls = c.host.file().calls().size();

                ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
                if (!failure.readMade) {
                    // Refused before any read: the answer comes inside the request.
                    EXPECT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::StreamDone});
                }
                c.host.file().pumpAll();
                EXPECT_EQ(readCounts(c.host.file(), calls),
                          failure.readMade ? std::vector<rma::UINT32>{1008} : std::vector<rma::UINT32>{});
                ASSERT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::StreamDone});
                EXPECT_EQ(c.events().back().stream, 0u);
                EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
                EXPECT_EQ(c.component->currentPacketTime(), 0u);
                EXPECT_EQ(c.component->currentFrameNumber(), kFailingFrame);
                EXPECT_FALSE(c.holdsFrame());
                const auto& reports = c.host.sink().reports();
                if (sink) {
                    ASSERT_EQ(reports.size(), 1u);
                    EXPECT_EQ(reports[0].severity, 3u);
                    EXPECT_EQ(reports[0].code, rma::PNR_INVALID_FILE);
                    EXPECT_EQ(reports[0].userCode, 0u);
                    EXPECT_EQ(reports[0].text, failure.report);
                    EXPECT_EQ(reports[0].moreInfo, std::nullopt);
                } else {
                    EXPECT_TRUE(reports.empty());
                }

                // The next request takes the same frame again.
                const std::size_t retryEvents = c.events().size();
                const std::size_t retryCalls = c.host.file().calls().size();
                ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
                c.host.file().pumpAll();
                EXPECT_EQ(readCounts(c.host.file(), retryCalls),
                          failure.readMade ? std::vector<rma::UINT32>{1008} : std::vector<rma::UINT32>{});
                if (failure.retryDelivers) {
                    ASSERT_EQ(kindsFrom(c.events(), retryEvents),
                              std::vector<EventKind>{EventKind::PacketReady});
                    const host::Fragment fragment = fragmentOf(c.events().back());
                    EXPECT_EQ(fragment.frameNumber, kFailingFrame);
                    EXPECT_EQ(fragment.fragmentNumber, 0u);
                    // The clock ended with the stream; delivery resumes
                    // with the frame's own time, and every later frame
                    // with its own.
                    EXPECT_EQ(c.events().back().time, kFailingFrame * kPeriod66);
                    const std::size_t rest = c.events().size();
                    c.playToEnd();
                    const Reassembly played = reassemble(packetsFrom(c.events(), rest - 1));
                    EXPECT_EQ(played.violations, "");
                    ASSERT_EQ(played.frames.size(), kLengths.size() - kFailingFrame);
                    for (std::size_t i = 0; i < played.frames.size(); ++i) {
                        EXPECT_EQ(played.frames[i].frameNumber, kFailingFrame + i);
                        EXPECT_EQ(played.frames[i].time, (kFailingFrame + i) * kPeriod66);
                    }
                } else if (!failure.readMade) {
                    EXPECT_EQ(kindsFrom(c.events(), retryEvents),
                              std::vector<EventKind>{EventKind::StreamDone});
                }
                EXPECT_EQ(c.finish(), "");
            }
        }
    }
}

TEST(FrameFailures, LargestFragmentableChunkIsStillRead) {
    constexpr std::uint32_t kLargest = 65535u * 490u;  // 32,112,150
    const writer::RecordingPlan plan = recordingWithLengths({kLargest});
    ComponentUnderTest c(plan);
    c.openWithHeaders();
    const std::size_t calls = c.host.file().calls().size();
    std::vector<const Event*> packets;
    while (c.events().back().kind != EventKind::StreamDone) {
        const auto more = c.playToEnd(4096);
        ASSERT_TRUE(!more.empty() || c.events().back().kind == EventKind::StreamDone);
        packets.insert(packets.end(), more.begin(), more.end());
        // The factory's log grows with every fragment; the counts are not needed here.
        c.host.factory().clearCalls();
    }
    EXPECT_EQ(readCounts(c.host.file(), calls), std::vector<rma::UINT32>{kLargest + 8});
    ASSERT_EQ(packets.size(), 65535u);
    EXPECT_EQ(fragmentOf(*packets.front()).fragmentCount, 65535u);
    EXPECT_EQ(fragmentOf(*packets.back()).fragmentNumber, 65534u);
    EXPECT_EQ(packets.back()->payload.size(), 500u);
    const Reassembly played = reassemble(packets);
    EXPECT_EQ(played.violations, "");
    ASSERT_EQ(played.frames.size(), 1u);
    EXPECT_TRUE(played.frames[0].bytes == writer::frameData(plan.frames[0], 0));
    EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
    EXPECT_TRUE(c.reports().empty());
    EXPECT_EQ(c.finish(), "");
}

TEST(FrameFailures, DeliveryLargerThanSixtyFiveThousandFragmentsIsAnInvalidPacket) {
    ComponentUnderTest c(recordingWithLengths({100}));
    c.openWithHeaders();
    c.host.file().addFault(fileFault(FileOp::Read, 5, FaultAction::NoCompletion));
    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    ASSERT_EQ(c.component->readerState(), ReaderState::FrameRead);
    // A host that delivers more than it was asked for: one byte past 65,535 fragments.
    std::vector<std::uint8_t> chunk(8 + 65535u * 490u + 1, 0x5A);
    chunk[0] = '0';
    chunk[1] = '0';
    chunk[2] = 'd';
    chunk[3] = 'b';
    auto oversized = rma::RefPtr<host::Buffer>::adopt(
        c.host.ledger().make<host::Buffer>(host::Origin::Host, "oversized delivery", chunk));
    chunk.clear();
    const std::size_t events = c.events().size();
    EXPECT_EQ(c.fileResponse->ReadDone(rma::PNR_OK, oversized.get()), rma::PNR_OK);
    EXPECT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::StreamDone});
    EXPECT_EQ(c.reports(), std::vector<std::string>{kInvalidPacket});
    EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
    EXPECT_EQ(c.component->currentFrameNumber(), 0u);
    EXPECT_FALSE(c.holdsFrame());
    EXPECT_EQ(oversized->count(), 1u) << "the component kept no reference";
    oversized.reset();
    EXPECT_EQ(c.finish(), "");
}

TEST(FrameFailures, IndexShorterThanTheFrameCountDeliversTheFramesItHolds) {
    writer::RecordingPlan fiveWritten = recordingWithLengths({40, 41, 42, 43, 44, 45, 46, 47});
    fiveWritten.indexEntryCount = 5;
    writer::RecordingPlan partialSixth = recordingWithLengths({40, 41, 42, 43, 44, 45, 46, 47});
    partialSixth.indexSizeOverride = 5 * 16 + 8;  // the body read stops inside entry 5
    const struct {
        const char* name;
        const writer::RecordingPlan& plan;
    } cases[] = {{"five entries written", fiveWritten}, {"five whole entries and half of one", partialSixth}};
    for (const auto& [name, plan] : cases) {
        SCOPED_TRACE(name);
        ComponentUnderTest c(plan);
        c.openWithHeaders();
        const std::size_t calls = c.host.file().calls().size();
        const Reassembly played = reassemble(c.playToEnd());
        EXPECT_EQ(played.violations, "");
        ASSERT_EQ(played.frames.size(), 5u);
        for (std::uint32_t k = 0; k < 5; ++k) {
            EXPECT_EQ(played.frames[k].bytes, travellingBytes(plan, k));
        }
        EXPECT_EQ(readCounts(c.host.file(), calls), (std::vector<rma::UINT32>{48, 50, 50, 52, 52}));
        EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
        EXPECT_EQ(c.component->currentFrameNumber(), 5u);
        EXPECT_EQ(c.component->currentPacketTime(), 0u);
        const std::size_t events = c.events().size();
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        EXPECT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::StreamDone});
        EXPECT_EQ(readCounts(c.host.file(), calls).size(), 5u) << "no entry past the index is read";
        EXPECT_TRUE(c.reports().empty());
        EXPECT_EQ(c.finish(), "");
    }
}

// --- a fragment buffer or a packet that cannot be made ---

const std::vector<std::uint32_t> kAllocationLengths = {300, 700, 1000, 1000, 50};  // frame 2: three fragments

TEST(FrameFailures, FragmentBufferOrPacketThatCannotBeMadeDropsTheFrameForARestart) {
    const writer::RecordingPlan plan = recordingWithLengths(kAllocationLengths);
    const std::vector<std::uint32_t> chunkOffsets = writer::frameChunkOffsets(plan);
    const struct {
        const char* name;
        host::Kind kind;
        unsigned fragment;  // the fragment of frame 2 whose object is refused
    } cases[] = {
        {"fragment buffer of the first fragment", host::Kind::Buffer, 0},
        {"packet of the first fragment", host::Kind::Packet, 0},
        {"fragment buffer of a middle fragment", host::Kind::Buffer, 1},
        {"packet of a middle fragment", host::Kind::Packet, 1},
        {"fragment buffer of the last fragment", host::Kind::Buffer, 2},
        {"packet of the last fragment", host::Kind::Packet, 2},
    };
    for (const auto& [name, kind, fragment] : cases) {
        for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
            SCOPED_TRACE(std::string(name) + (mode == Mode::Immediate ? ", immediate" : ", deferred"));
            ComponentUnderTest c(plan, {.mode = mode});
            c.openWithHeaders();
            playUpTo(c, kFailingFrame);
            const std::vector<const Event*> before = packetsFrom(c.events());
            for (unsigned i = 0; i < fragment; ++i) {
                ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
                c.host.file().pumpAll();
            }
            const std::size_t liveBuffers =
                liveObjects(c.host.ledger(), host::Kind::Buffer, host::Origin::Factory);
            const std::size_t livePackets =
                liveObjects(c.host.ledger(), host::Kind::Packet, host::Origin::Factory);
            c.host.factory().failKindCall(kind, factoryCallsFor(c.host.factory(), kind) + 1);
            const std::size_t events = c.events().size();

            ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
            c.host.file().pumpAll();
            ASSERT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::StreamDone});
            EXPECT_EQ(c.events().back().stream, 0u);
            EXPECT_TRUE(c.reports().empty());
            EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
            EXPECT_EQ(c.component->currentPacketTime(), 0u);
            EXPECT_EQ(c.component->currentFrameNumber(), kFailingFrame);
            EXPECT_FALSE(c.holdsFrame());
            EXPECT_EQ(countOf(c.host.ledger(), readBufferLabel(kFailingFrameRead)), 0u);
            EXPECT_EQ(liveObjects(c.host.ledger(), host::Kind::Buffer, host::Origin::Factory), liveBuffers);
            EXPECT_EQ(liveObjects(c.host.ledger(), host::Kind::Packet, host::Origin::Factory), livePackets);

            // The frame starts again from its own chunk, with its own time.
            const std::size_t restart = c.events().size();
            const std::size_t calls = c.host.file().calls().size();
            ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
            c.host.file().pumpAll();
            EXPECT_EQ(callsFrom(c.host.file(), calls),
                      (std::vector<FileCall>{seekCall(chunkOffsets[kFailingFrame]), readCall(1008)}));
            ASSERT_EQ(kindsFrom(c.events(), restart), std::vector<EventKind>{EventKind::PacketReady});
            EXPECT_EQ(fragmentOf(c.events().back()).frameNumber, kFailingFrame);
            EXPECT_EQ(fragmentOf(c.events().back()).fragmentNumber, 0u);
            EXPECT_EQ(c.events().back().time, kFailingFrame * kPeriod66);

            c.playToEnd();
            ASSERT_EQ(c.events().back().kind, EventKind::StreamDone);
            const Reassembly first = reassemble(before);
            const Reassembly rest = reassemble(packetsFrom(c.events(), restart));
            EXPECT_EQ(first.violations, "");
            EXPECT_EQ(rest.violations, "");
            std::vector<host::AssembledFrame> frames = first.frames;
            frames.insert(frames.end(), rest.frames.begin(), rest.frames.end());
            ASSERT_EQ(frames.size(), plan.frames.size());
            for (std::uint32_t k = 0; k < frames.size(); ++k) {
                EXPECT_EQ(frames[k].frameNumber, k);
                EXPECT_EQ(frames[k].time, k * kPeriod66);
                EXPECT_EQ(frames[k].bytes, travellingBytes(plan, k)) << "frame " << k;
            }
            EXPECT_EQ(c.finish(), "");
        }
    }
}

TEST(FrameFailures, SeekOrNewFileAfterADroppedFrameCancelsItsRestart) {
    const writer::RecordingPlan plan = recordingWithLengths(kAllocationLengths);
    const struct {
        const char* name;
        std::function<void(ComponentUnderTest&)> act;
        std::vector<FileCall> callsBeforeTheRead;
        std::uint32_t frameRead;
    } cases[] = {
        {"Seek", [](ComponentUnderTest& c) { c.format->Seek(0); }, {seekCall(2048)}, 0},
        // The index went with the first opening: the headers are read
        // again, and delivery starts at frame 0.
        {"InitFileFormat",
         [](ComponentUnderTest& c) {
             c.format->InitFileFormat(nullptr, c.host.formatResponse(), c.host.fileObject());
             c.format->GetFileHeader();
             c.format->GetStreamHeader(0);
         },
         {},
         0},
    };
    for (const auto& [name, act, callsBeforeTheRead, frameRead] : cases) {
        SCOPED_TRACE(name);
        ComponentUnderTest c(plan);
        c.openWithHeaders();
        playUpTo(c, kFailingFrame);
        c.host.factory().failKindCall(host::Kind::Packet,
                                      factoryCallsFor(c.host.factory(), host::Kind::Packet) + 1);
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        ASSERT_EQ(c.events().back().kind, EventKind::StreamDone);
        const std::size_t calls = c.host.file().calls().size();
        act(c);
        ASSERT_EQ(c.component->readerState(), ReaderState::Ready);
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        std::vector<FileCall> expected = callsBeforeTheRead;
        if (std::string_view(name) == "InitFileFormat") {
            expected = callsFrom(c.host.file(), 0);  // the opening and the headers, once more
            expected.resize(9);
        }
        expected.push_back(readCall(8 + kAllocationLengths[frameRead] + kAllocationLengths[frameRead] % 2));
        EXPECT_EQ(callsFrom(c.host.file(), calls), expected) << c.host.file().describeCalls();
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(FrameFailures, EveryRequestWhileNoPacketCanBeMadeEndsTheStreamWithoutALeak) {
    const writer::RecordingPlan plan = recordingWithLengths(kAllocationLengths);
    const std::vector<std::uint32_t> chunkOffsets = writer::frameChunkOffsets(plan);
    ComponentUnderTest c(plan);
    c.openWithHeaders();
    playUpTo(c, kFailingFrame);
    c.host.factory().failKind(host::Kind::Packet);
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::size_t events = c.events().size();
        const std::size_t calls = c.host.file().calls().size();
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        EXPECT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::StreamDone});
        // The first attempt reads on from where the file stands; each later
        // one goes back to the frame's own chunk first.
        std::vector<FileCall> expected;
        if (attempt > 0) {
            expected.push_back(seekCall(chunkOffsets[kFailingFrame]));
        }
        expected.push_back(readCall(1008));
        EXPECT_EQ(callsFrom(c.host.file(), calls), expected) << c.host.file().describeCalls();
        EXPECT_EQ(c.component->currentFrameNumber(), kFailingFrame);
        EXPECT_FALSE(c.holdsFrame());
        EXPECT_EQ(liveObjects(c.host.ledger(), host::Kind::Packet, host::Origin::Factory), 0u);
    }
    c.host.factory().clearFaults();
    const std::size_t from = c.events().size();
    c.playToEnd();
    const Reassembly rest = reassemble(packetsFrom(c.events(), from));
    EXPECT_EQ(rest.violations, "");
    ASSERT_EQ(rest.frames.size(), plan.frames.size() - kFailingFrame);
    for (std::uint32_t i = 0; i < rest.frames.size(); ++i) {
        const std::uint32_t k = kFailingFrame + i;
        EXPECT_EQ(rest.frames[i].frameNumber, k);
        EXPECT_EQ(rest.frames[i].time, k * kPeriod66);
        EXPECT_EQ(rest.frames[i].bytes, travellingBytes(plan, k));
    }
    EXPECT_TRUE(c.reports().empty());
    EXPECT_EQ(c.finish(), "");
}

TEST(FrameFailures, WhileTheRestartSeekIsOutstandingRequestsAndReadsAreRefused) {
    const writer::RecordingPlan plan = recordingWithLengths(kAllocationLengths);
    ComponentUnderTest c(plan, {.mode = Mode::Deferred});
    c.openWithHeaders();
    playUpTo(c, kFailingFrame);
    c.host.factory().failKindCall(host::Kind::Buffer,
                                  factoryCallsFor(c.host.factory(), host::Kind::Buffer) + 1);
    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    c.host.file().pumpAll();
    ASSERT_EQ(c.events().back().kind, EventKind::StreamDone);

    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    ASSERT_EQ(c.host.file().pending(), 1u);  // the seek back to the chunk
    ASSERT_EQ(c.component->readerState(), ReaderState::FrameRead);
    const std::size_t events = c.events().size();
    const std::size_t calls = c.host.file().calls().size();
    const ReaderView before = viewOf(c);
    EXPECT_EQ(c.format->GetPacket(0), rma::PNR_UNEXPECTED);
    std::vector<std::uint8_t> chunk = {'0', '0', 'd', 'c', 2, 0, 0, 0, 7, 7};
    auto stray = rma::RefPtr<host::Buffer>::adopt(
        c.host.ledger().make<host::Buffer>(host::Origin::Host, "stray", chunk));
    EXPECT_EQ(c.fileResponse->ReadDone(rma::PNR_OK, stray.get()), rma::PNR_UNEXPECTED);
    EXPECT_EQ(stray->count(), 1u);
    stray.reset();
    EXPECT_EQ(viewOf(c), before);
    EXPECT_EQ(c.events().size(), events);
    EXPECT_EQ(c.host.file().calls().size(), calls);

    c.host.file().pumpAll();
    ASSERT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::PacketReady});
    EXPECT_EQ(fragmentOf(c.events().back()).frameNumber, kFailingFrame);
    EXPECT_EQ(c.events().back().time, kFailingFrame * kPeriod66);
    EXPECT_EQ(c.finish(), "");
}

}  // namespace
}  // namespace zevr::test
