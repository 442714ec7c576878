// Frame chunks without payload bytes are passed over: the request that read
// one is answered with the next frame's first fragment, or with StreamDone
// after the last frame, and a long run of them does not deepen the stack.
#include <gtest/gtest.h>

#include <pthread.h>

#include "playback_checks.h"

namespace zevr::test {
namespace {

TEST(EmptyFrames, RequestThatMeetsEmptyFramesGetsTheNextFrameOrTheEnd) {
    const struct {
        // Payload bytes of each frame, where 0 means a chunk that is just its header. Skipped
        // frames keep their numbers: {0, 0, 50} must deliver frame 2, with the time of frame 2,
        // and not a frame 0.
        std::vector<std::uint32_t> lengths;
        std::vector<std::uint32_t> delivered;  // frame numbers with packets
    } cases[] = {
        {{100, 0, 200, 0, 0, 0, 300, 0}, {0, 2, 6}},
        {{0, 0, 50}, {2}},
        {{491, 0, 0, 0, 0, 1000}, {0, 5}},
        {{0}, {}},
        {{0, 0, 0}, {}},
    };
    for (const auto& [lengths, delivered] : cases) {
        for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
            SCOPED_TRACE(std::to_string(lengths.size()) + " frames, " + std::to_string(delivered.size()) +
                         " with payload" + (mode == Mode::Immediate ? ", immediate" : ", deferred"));
            const writer::RecordingPlan plan = recordingWithLengths(lengths);
            ComponentUnderTest c(plan, {.mode = mode});
            c.openWithHeaders();
            const std::size_t calls = c.host.file().calls().size();
            const std::size_t from = c.events().size();
            // Every request gets exactly one answer.
            for (std::size_t request = 0; request < 100; ++request) {
                const std::size_t before = c.events().size();
                ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
                c.host.file().pumpAll();
                ASSERT_EQ(c.events().size(), before + 1) << "request " << request;
                if (c.events().back().kind == EventKind::StreamDone) {
                    break;
                }
            }
            ASSERT_EQ(c.events().back().kind, EventKind::StreamDone);

            // Each frame read once, the empty ones as their 8-byte header.
            std::vector<rma::UINT32> reads;
            for (std::uint32_t length : lengths) {
                // The payload is padded to an even length: 491 bytes are read as 8 + 491 + 1 =
                // 500, and an empty frame as 8.
                reads.push_back(8 + length + length % 2);
            }
            EXPECT_EQ(readCounts(c.host.file(), calls), reads);

            const Reassembly played = reassemble(packetsFrom(c.events(), from));
            EXPECT_EQ(played.violations, "");
            ASSERT_EQ(played.frames.size(), delivered.size());
            for (std::size_t i = 0; i < delivered.size(); ++i) {
                const std::uint32_t k = delivered[i];
                EXPECT_EQ(played.frames[i].frameNumber, k);
                EXPECT_EQ(played.frames[i].time, k * kPeriod66) << "frame " << k;
                EXPECT_EQ(played.frames[i].bytes, travellingBytes(plan, k)) << "frame " << k;
            }
            EXPECT_EQ(c.component->readerState(), ReaderState::Ready);
            // The count includes the frames passed over: the first case ends at 8, although just
            // three frames were delivered.
            EXPECT_EQ(c.component->currentFrameNumber(), lengths.size());
            EXPECT_EQ(c.component->currentPacketTime(), 0u);
            EXPECT_FALSE(c.holdsFrame());
            EXPECT_TRUE(c.reports().empty());
            EXPECT_EQ(c.finish(), "");
        }
    }
}

TEST(EmptyFrames, EmptyKeyFrameAfterASeekPassesToTheNextFrame) {
    writer::RecordingPlan plan = recordingWithLengths({100, 50, 0, 70, 80});
    // Frame 2 is empty and a key frame at once, so the seek can stop on a frame that has nothing
    // to deliver.
    plan.frames[2].keyFrame = true;
    for (Mode mode : {Mode::Immediate, Mode::Deferred}) {
        SCOPED_TRACE(mode == Mode::Immediate ? "immediate" : "deferred");
        ComponentUnderTest c(plan, {.mode = mode});
        c.openWithHeaders();
        // The seek goes to 198, the place of frame 3, but stops at key frame 2. The next request
        // reads that empty frame first and must still be answered, with frame 3.
        ASSERT_EQ(c.format->Seek(3 * 66), rma::PNR_OK);
        c.host.file().pumpAll();
        ASSERT_EQ(c.events().back().kind, EventKind::SeekDone);
        ASSERT_EQ(c.component->currentFrameNumber(), 2u);
        const std::size_t from = c.events().size();
        ASSERT_EQ(c.format->GetPacket(0), rma::PNR_OK);
        c.host.file().pumpAll();
        ASSERT_EQ(kindsFrom(c.events(), from), std::vector<EventKind>{EventKind::PacketReady});
        EXPECT_EQ(fragmentOf(c.events().back()).frameNumber, 3u);
        EXPECT_EQ(c.events().back().time, 3 * kPeriod66);
        EXPECT_EQ(c.finish(), "");
    }
}

// A million empty frames, then one frame of 600 bytes; built once.
constexpr std::uint32_t kEmptyRun = 1'000'000;

struct LongRun {
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> lastFrame;
};

// The empty frames have the numbers 0 to 999,999, so the frame with payload is number kEmptyRun.
// Its expected bytes are kept beside the file, so that the large plan can be dropped.
const LongRun& millionEmptyFrames() {
    static const LongRun run = [] {
        std::vector<std::uint32_t> lengths(kEmptyRun, 0);
        lengths.push_back(600);
        const writer::RecordingPlan plan = recordingWithLengths(lengths);
        return LongRun{writer::buildRecording(plan), travellingBytes(plan, kEmptyRun)};
    }();
    return run;
}

// The requests run on a thread with a small stack: a frame passed over by
// recursion would overflow it long before the million.
struct StackRun {
    ComponentUnderTest* c = nullptr;
    // Both results start as a refusal, so a request that was never made cannot pass for PNR_OK.
    rma::PN_RESULT first = rma::PNR_UNEXPECTED;
    rma::PN_RESULT second = rma::PNR_UNEXPECTED;
};

void* playOnSmallStack(void* argument) {
    auto* run = static_cast<StackRun*>(argument);
    run->c->openWithHeaders();
    // The first request passes over the whole run of empty frames and gets the first fragment of
    // the frame behind it. The second gets the rest of that frame.
    run->first = run->c->format->GetPacket(0);
    run->second = run->c->format->GetPacket(0);
    return nullptr;
}

bool runOnSmallStack(StackRun& run) {
    constexpr std::size_t kStack = 256 * 1024;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_t thread;
    // The thread is started only if the small stack size was accepted. On a default stack, deep
    // recursion might go unnoticed.
    const bool started = pthread_attr_setstacksize(&attributes, kStack) == 0 &&
                         pthread_create(&thread, &attributes, &playOnSmallStack, &run) == 0;
    pthread_attr_destroy(&attributes);
    // The join comes before the return because the thread writes into run, which belongs to the
    // caller. It also makes the results readable here without a lock.
    return started && pthread_join(thread, nullptr) == 0;
}

TEST(EmptyFrames, MillionEmptyFramesWithAnImmediateFileObjectDoNotDeepenTheStack) {
    // The nesting of a short run, headers included, is the measure.
    ComponentUnderTest shortRun(recordingWithLengths({0, 600}));
    StackRun shortStack{&shortRun};
    ASSERT_TRUE(runOnSmallStack(shortStack));
    const unsigned shortNesting = shortRun.host.file().maxNesting();

    const LongRun& fixture = millionEmptyFrames();
    ComponentUnderTest c(fixture.file);
    StackRun run{&c};
    ASSERT_TRUE(runOnSmallStack(run));
    EXPECT_EQ(run.first, rma::PNR_OK);
    EXPECT_EQ(run.second, rma::PNR_OK);
    // One empty frame and a million must reach the same depth. A component that started the next
    // read from inside the completion of the last would nest deeper with each frame.
    EXPECT_EQ(c.host.file().maxNesting(), shortNesting);
    // Four reads come before the frames: file header, header region, index chunk header and index
    // body. With one read per frame that makes 1,000,005.
    EXPECT_EQ(readCounts(c.host.file()).size(), 4u + kEmptyRun + 1);

    // The two packets follow the stream header directly, so the empty frames produced no event of
    // their own.
    const std::vector<EventKind> tail = kindsFrom(c.events(), c.events().size() - 3);
    ASSERT_EQ(tail, (std::vector<EventKind>{EventKind::StreamHeaderReady, EventKind::PacketReady,
                                            EventKind::PacketReady}));
    const auto packets = packetsFrom(c.events());
    ASSERT_EQ(packets.size(), 2u);
    const Reassembly played = reassemble(packets);
    EXPECT_EQ(played.violations, "");
    ASSERT_EQ(played.frames.size(), 1u);
    EXPECT_EQ(played.frames[0].frameNumber, kEmptyRun);
    EXPECT_EQ(played.frames[0].time, kEmptyRun * kPeriod66);
    EXPECT_EQ(played.frames[0].bytes, fixture.lastFrame);
    EXPECT_EQ(c.component->currentFrameNumber(), kEmptyRun + 1);

    // Both fragments are out and no frame is left, so this request gets the end of the stream.
    EXPECT_EQ(c.format->GetPacket(0), rma::PNR_OK);
    EXPECT_EQ(c.events().back().kind, EventKind::StreamDone);
    EXPECT_EQ(c.finish(), "");
    EXPECT_EQ(shortRun.finish(), "");
}

}  // namespace
}  // namespace zevr::test
