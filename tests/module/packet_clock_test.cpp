// The packet clock: one time per frame, a frame period apart, and 0 once the
// stream has ended.
#include <gtest/gtest.h>

#include "playback_checks.h"

namespace zevr::test {
namespace {

TEST(PacketClock, EveryFragmentOfAFrameCarriesThatFramesTime) {
    // The period is cut to whole milliseconds before it is multiplied by the frame number, and
    // these values tell that apart from cutting afterwards. For 1999, frame 2 is at 2 * 1 = 2, not
    // at 3998 / 1000 = 3; for 66666 it is at 132, not at 133.
    const struct {
        std::uint32_t microSecPerFrame;
        std::vector<rma::UINT32> frameTimes;
    } cases[] = {
        {66666, {0, 66, 132}},  // 66.666 ms counts as 66
        {40000, {0, 40, 80}},
        {1999, {0, 1, 2}},
    };
    for (const auto& [microSecPerFrame, frameTimes] : cases) {
        SCOPED_TRACE("dwMicroSecPerFrame " + std::to_string(microSecPerFrame));
        // Three fragments per frame.
        writer::RecordingPlan plan = recordingWithLengths({1000, 1000, 1000});
        plan.microSecPerFrame = microSecPerFrame;
        ComponentUnderTest c(plan);
        c.openWithHeaders();
        const auto packets = c.playToEnd();
        ASSERT_EQ(packets.size(), 9u);
        for (std::size_t p = 0; p < packets.size(); ++p) {
            const host::Fragment fragment = fragmentOf(*packets[p]);
            // Packets 0 to 2 belong to frame 0, 3 to 5 to frame 1 and 6 to 8 to frame 2, so the
            // number inside the fragment and the time on the packet are both checked against p /
            // 3.
            EXPECT_EQ(fragment.frameNumber, p / 3);
            EXPECT_EQ(packets[p]->time, frameTimes[p / 3]) << "packet " << p;
        }
        EXPECT_EQ(c.finish(), "");
    }
}

// The clock is read after each answer, so it shows the time the next packet would carry, not that
// of the packet just delivered. The lengths give 3, 1 and 2 fragments: packets 0 and 1 leave the
// clock at 0, packet 2 completes frame 0 and moves it to 66, packet 3 is the whole of frame 1 and
// moves it to 132, and packet 5 takes it to 198.
TEST(PacketClock, ClockMovesOnAfterEachFramesLastFragment) {
    ComponentUnderTest c(recordingWithLengths({1000, 10, 491}));
    c.openWithHeaders();
    const struct {
        rma::UINT32 clockAfter;
        rma::UINT32 frameNumberAfter;
    } steps[] = {{0, 0}, {0, 0}, {66, 1}, {132, 2}, {132, 2}, {198, 3}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        // Nothing is pumped between the request and the checks, so the answer has to arrive inside
        // GetPacket.
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        ASSERT_EQ(c.events().back().kind, EventKind::PacketReady);
        EXPECT_EQ(c.component->currentPacketTime(), steps[i].clockAfter);
        EXPECT_EQ(c.component->currentFrameNumber(), steps[i].frameNumberAfter);
    }
    EXPECT_EQ(c.finish(), "");
}

TEST(PacketClock, AfterTheLastFrameEveryGetPacketEndsTheStream) {
    const writer::RecordingPlan plan = recordingWithLengths({300, 700, 20});
    for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
        SCOPED_TRACE(mode == Mode::Immediate ? "immediate" : "deferred");
        ComponentUnderTest c(plan, {.mode = mode});
        c.openWithHeaders();
        const auto packets = c.playToEnd();
        // 300 bytes travel in one packet, 700 in two and 20 in one.
        ASSERT_EQ(packets.size(), 4u);
        ASSERT_EQ(c.events().back().kind, EventKind::StreamDone);
        EXPECT_EQ(c.events().back().stream, 0u);
        // Counted after the first StreamDone, so that the comparison below the loop covers just
        // the three further requests.
        const std::size_t callsAtEnd = c.host.file().calls().size();
        for (int repeat = 0; repeat < 3; ++repeat) {
            SCOPED_TRACE("after the end, request " + std::to_string(repeat));
            EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
            // The clock falls back to 0 when the stream ends, while the frame number stays at the
            // frame count. Delivering the last fragment does not do this by itself: in the test
            // above it leaves the clock at 3 * 66 = 198.
            EXPECT_EQ(c.component->currentPacketTime(), 0u);
            EXPECT_EQ(c.component->currentFrameNumber(), 3u);
            EXPECT_FALSE(c.holdsFrame());
            const std::size_t before = c.events().size();
            ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
            // In deferred mode a completion left in the queue would run here, and an event it
            // brought would break the comparison that follows.
            c.host.file().pumpAll();
            // Answered inside the call, without touching the file.
            ASSERT_EQ(kindsFrom(c.events(), before), std::vector<EventKind>{EventKind::StreamDone});
            EXPECT_EQ(c.events().back().stream, 0u);
        }
        EXPECT_EQ(c.host.file().calls().size(), callsAtEnd);
        EXPECT_TRUE(c.reports().empty());
        EXPECT_EQ(c.finish(), "");
    }
}

TEST(PacketClock, FrameCountZeroEndsTheStreamAtTheFirstRequest) {
    writer::RecordingPlan noFrames;
    // A default plan comes with frames of its own, so they have to be taken out.
    noFrames.frames.clear();
    writer::RecordingPlan countedAsNone = recordingWithLengths({100, 200});
    countedAsNone.totalFramesOverride = 0;
    // The second plan still has its frame chunks in the file, so it shows that the count in the
    // header decides, not what lies behind it.
    const struct {
        const char* name;
        writer::RecordingPlan plan;
    } cases[] = {{"no frames at all", noFrames}, {"dwTotalFrames 0 over two frame chunks", countedAsNone}};
    for (const auto& [name, plan] : cases) {
        SCOPED_TRACE(name);
        ComponentUnderTest c(plan);
        c.openWithHeaders();
        ASSERT_EQ(c.events().back().kind, EventKind::StreamHeaderReady);
        const std::size_t before = c.events().size();
        const std::size_t callsBefore = c.host.file().calls().size();
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        EXPECT_EQ(kindsFrom(c.events(), before), std::vector<EventKind>{EventKind::StreamDone});
        EXPECT_EQ(c.host.file().calls().size(), callsBefore) << "no frame is read";
        EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
        EXPECT_EQ(c.component->currentPacketTime(), 0u);
        EXPECT_EQ(c.component->currentFrameNumber(), 0u);
        EXPECT_EQ(c.finish(), "");
    }
}

// Without the stream header, a request for a packet goes the way of a recording with no frames:
// GetPacket returns PNR_OK and StreamDone comes inside the call, with no file call made. This is
// not a refusal, unlike a request made while no class factory is held.
TEST(PacketClock, GetPacketBeforeTheStreamHeaderEndsTheStream) {
    ComponentUnderTest c(recordingWithLengths({100, 200}));
    c.open();
    c.format->GetFileHeader();
    c.host.file().pumpAll();
    const std::size_t events = c.events().size();
    const std::size_t calls = c.host.file().calls().size();
    ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    EXPECT_EQ(kindsFrom(c.events(), events), std::vector<EventKind>{EventKind::StreamDone});
    EXPECT_EQ(c.host.file().calls().size(), calls);
    EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
    EXPECT_EQ(c.component->currentFrameNumber(), 0u);
    EXPECT_EQ(c.finish(), "");
}

// The stream header read again moves the file back to frame 0, and the
// frame number and the clock with it: what follows is frame 0's bytes as
// frame 0 at time 0, and every later frame as itself. Mid-stream on the same
// file, and after a second InitFileFormat with another file object whose
// frames have other sizes.
TEST(PacketClock, StreamHeaderReadAgainDeliversFromFrameZero) {
    const writer::RecordingPlan first = recordingWithLengths({300, 1000, 41, 777, 5});
    // Six frames instead of five, in other sizes: a frame count or a position left over from the
    // first recording would change the frames reassembled below.
    const writer::RecordingPlan second = recordingWithLengths({1200, 3, 490, 491, 60, 2000});
    for (const bool anotherFile : {false, true}) {
        for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
            SCOPED_TRACE(std::string(anotherFile ? "another file object" : "the same file") +
                         (mode == Mode::Immediate ? ", immediate" : ", deferred"));
            ComponentUnderTest c(first, {.mode = mode});
            c.openWithHeaders();
            // Frame 0 takes one packet, frame 1 three and frame 2 one, so the sixth packet is the
            // first of the two that carry frame 3's 777 bytes.
            ASSERT_EQ(c.playToEnd(6).size(), 6u);  // frames 0 to 2, and frame 3 begun
            ASSERT_EQ(c.component->readerState(), ReaderState::Fragmenting);
            c.playToEnd(1);  // frame 3's last fragment
            ASSERT_EQ(c.component->currentFrameNumber(), 4u);
            // The clock stands at 264 here, so the zeros expected after the stream header come
            // from a reset and not from a clock that had not moved yet.
            ASSERT_EQ(c.component->currentPacketTime(), 4 * kPeriod66);

            auto& ledger = c.host.ledger();
            // adopt takes over the reference that make returns, and other.reset() below gives it
            // back. The object is made in both cases, even when the first file is read again.
            auto other = rma::RefPtr<host::MemoryFileObject>::adopt(ledger.make<host::MemoryFileObject>(
                host::Origin::Host, "second file", ledger, writer::buildRecording(second), mode));
            host::MemoryFileObject& file = anotherFile ? *other.get() : c.host.file();
            const writer::RecordingPlan& plan = anotherFile ? second : first;
            if (anotherFile) {
                ASSERT_EQ(c.format->InitFileFormat(nullptr, c.host.formatResponse(), &file), rma::PNR_OK);
                // Completions wait in the file object that was called, so from here on it is
                // `file` that is pumped, not the fixture's own.
                file.pumpAll();
                ASSERT_EQ(c.format->GetFileHeader(), rma::PNR_OK);
                file.pumpAll();
            }
            // Taken after the second InitFileFormat and GetFileHeader, so their answers are not
            // counted with that of GetStreamHeader.
            const std::size_t from = c.events().size();
            ASSERT_EQ(c.format->GetStreamHeader(0), rma::PNR_OK);
            file.pumpAll();
            ASSERT_EQ(kindsFrom(c.events(), from), std::vector<EventKind>{EventKind::StreamHeaderReady});
            EXPECT_EQ(c.component->currentFrameNumber(), 0u);
            EXPECT_EQ(c.component->currentPacketTime(), 0u);

            const std::size_t played = c.events().size();
            // The bound keeps a component that goes on answering without a StreamDone from hanging
            // the test.
            for (std::size_t i = 0; i < 1000; ++i) {
                const std::size_t seen = c.events().size();
                ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
                file.pumpAll();
                // Without a new event, back() would be an old one and the loop would judge an
                // answer already seen.
                ASSERT_GT(c.events().size(), seen);
                if (c.events().back().kind == EventKind::StreamDone) {
                    break;
                }
            }
            EXPECT_TRUE(c.reports().empty());
            const Reassembly frames = reassemble(packetsFrom(c.events(), played));
            EXPECT_EQ(frames.violations, "");
            ASSERT_EQ(frames.frames.size(), plan.frames.size());
            for (std::size_t k = 0; k < plan.frames.size(); ++k) {
                EXPECT_EQ(frames.frames[k].frameNumber, k);
                EXPECT_EQ(frames.frames[k].time, k * kPeriod66);
                // Odd lengths come back one byte longer: the frame of 491 bytes is compared as
                // 492, the last of them the zero pad.
                EXPECT_EQ(frames.frames[k].bytes, travellingBytes(plan, k)) << "frame " << k;
            }

            // A completion still queued may hold a reference on the component, and then the
            // Release below could not return 0. The second file object is let go after the
            // component, which may still use it until its last Release.
            c.host.file().discardPending();
            ASSERT_EQ(c.unknown->Release(), 0u);
            c.unknown = nullptr;
            other.reset();
            EXPECT_EQ(c.finish(), "");
        }
    }
}

}  // namespace
}  // namespace zevr::test
