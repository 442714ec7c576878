// What zevr-serve's sessions share, used from many threads at once: the one
// loaded module, with each session's component, class factory, buffer
// pools and file object its own, as the server makes them. Sixty-four
// sessions on sixteen threads play their recordings, seek into them and
// play on, all at the same time; each delivers exactly its recording's
// frames and gives back every reference. No GStreamer here: only what the
// sessions share is under test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "module_loader.h"
#include "recording_session.h"
#include "zevr/writer/recording_builder.h"

#ifndef ZEVR_MODULE_PATH
#error "the build names the module to load"
#endif

namespace zevr::test {
namespace {

constexpr unsigned kThreads = 16;
constexpr unsigned kSessionsPerThread = 4;

writer::RecordingPlan planFor(unsigned session) {
    writer::RecordingPlan plan;
    const std::size_t frames = 8 + session % 13;
    plan.frames = writer::makeFrames(frames, 0, 4);
    for (std::size_t k = 0; k < frames; ++k) {
        plan.frames[k].length = static_cast<std::uint32_t>(1 + (session * 131 + k * 977) % 1600);
    }
    plan.microSecPerFrame = 40'000 + session * 1000;
    return plan;
}

struct Played {
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::uint32_t> times;
    std::string error;
    std::string held;
};

Played play(RMACreateInstanceFunction entry, const std::string& path, std::uint32_t seekTo) {
    Played played;
    player::NativeFile::Opened opened = player::NativeFile::open(path);
    if (!opened.file) {
        played.error = opened.error;
        return played;
    }
    serve::RecordingSession::Opened session = serve::RecordingSession::open(entry, std::move(*opened.file));
    if (!session.session) {
        played.error = session.error;
        return played;
    }
    auto drain = [&] {
        serve::RecordingSession::Frame frame;
        while (session.session->nextFrame(frame) == serve::RecordingSession::Step::Frame) {
            played.frames.emplace_back(frame.bytes.begin(), frame.bytes.end());
            played.times.push_back(frame.time);
        }
    };
    drain();
    if (!session.session->seek(seekTo)) {
        played.error = "seek refused";
    }
    drain();
    played.held = session.session->release();
    return played;
}

TEST(SharedModuleSessions, ManyThreadsOneModule) {
    player::LoadedModule::Loaded loaded = player::LoadedModule::load(ZEVR_MODULE_PATH);
    ASSERT_TRUE(loaded.ok) << loaded.error;

    char pattern[] = "/tmp/shared-sessions-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    constexpr unsigned kSessions = kThreads * kSessionsPerThread;
    std::vector<writer::RecordingPlan> plans;
    for (unsigned s = 0; s < kSessions; ++s) {
        plans.push_back(planFor(s));
        const std::vector<std::uint8_t> bytes = writer::buildRecording(plans.back());
        std::ofstream(folder / (std::to_string(s) + ".zevr"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<Played> results(kSessions);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (unsigned i = 0; i < kSessionsPerThread; ++i) {
                const unsigned s = t * kSessionsPerThread + i;
                const std::uint32_t period = plans[s].microSecPerFrame / 1000;
                // Into the second group of pictures (key frames every 4).
                results[s] = play(loaded.module.entry(), (folder / (std::to_string(s) + ".zevr")).string(),
                                  6 * period + 1);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::filesystem::remove_all(folder);

    for (unsigned s = 0; s < kSessions; ++s) {
        const Played& played = results[s];
        ASSERT_EQ(played.error, "") << s;
        EXPECT_EQ(played.held, "") << s;
        const std::vector<writer::FramePlan>& frames = plans[s].frames;
        const std::uint32_t period = plans[s].microSecPerFrame / 1000;
        // All of it, then again from the key frame at or before frame 6.
        ASSERT_EQ(played.frames.size(), frames.size() + frames.size() - 4) << s;
        for (std::size_t k = 0; k < played.frames.size(); ++k) {
            const std::size_t number = k < frames.size() ? k : 4 + (k - frames.size());
            // A frame chunk of odd length comes with its pad byte.
            std::vector<std::uint8_t> expected = writer::frameData(frames[number], number);
            if (expected.size() % 2 != 0) {
                expected.push_back(0);
            }
            EXPECT_EQ(played.frames[k], expected) << s << " frame " << k;
            EXPECT_EQ(played.times[k], number * period) << s << " frame " << k;
        }
    }
    EXPECT_EQ(serve::RecordingSession::alive(), 0u);
}

}  // namespace
}  // namespace zevr::test
