// The module's cost through its real interfaces, with zevr-play's pooled
// host: per frame and per fragment for four frame sizes, the time to the
// first packet after a seek as the key frames grow apart, and the stream
// header as the index grows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "allocation_count.h"
#include "playback.h"
#include "recordings.h"

namespace zevr::bench {
namespace {

using Recording = std::vector<std::uint8_t>;

// Built once per shape and kept for the whole run.
const Recording& recording(std::uint32_t frames, std::uint32_t frameLength, std::uint32_t keyInterval) {
    static std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, Recording> made;
    const auto key = std::make_tuple(frames, frameLength, keyInterval);
    auto found = made.find(key);
    if (found == made.end()) {
        found = made.emplace(key, makeRecording(frames, frameLength, keyInterval)).first;
    }
    return found->second;
}

// About 64 MB of frames: more than the caches hold, as a long file is.
constexpr std::uint64_t kPlaybackBytes = 64u << 20;

// One frame per iteration, every fragment of it; at the end of the stream the
// clock stops while the component seeks back to the start.
void playFrames(benchmark::State& state, PacketHandling handling) {
    const auto frameLength = static_cast<std::uint32_t>(state.range(0));
    const Recording& bytes = recording(framesFor(kPlaybackBytes, frameLength, 16), frameLength, 30);
    Playback playback(bytes, handling);
    if (!playback.open()) {
        state.SkipWithError("the stream header was refused");
        return;
    }
    // One pass first, so that the pools hold what a frame needs.
    while (playback.nextPacket()) {
    }
    playback.seek(0);

    const std::uint64_t packetsBefore = playback.packets();
    const std::uint64_t framesBefore = playback.frames();
    const std::uint64_t bytesBefore = playback.frameBytes();
    const std::uint64_t allocationsBefore = allocationsSoFar();
    for (auto _ : state) {
        const std::uint64_t framesAtStart = playback.frames();
        while (playback.frames() == framesAtStart) {
            if (!playback.nextPacket()) {
                state.PauseTiming();
                const bool rewound = playback.seek(0);
                state.ResumeTiming();
                if (!rewound) {
                    state.SkipWithError("the seek back to the start failed");
                    return;
                }
            }
        }
    }
    const auto packets = static_cast<double>(playback.packets() - packetsBefore);
    const auto frames = static_cast<double>(playback.frames() - framesBefore);
    state.SetItemsProcessed(static_cast<std::int64_t>(packets));
    state.SetBytesProcessed(static_cast<std::int64_t>(playback.frameBytes() - bytesBefore));
    state.counters["fragments/frame"] = packets / frames;
    state.counters["per_fragment"] =
        benchmark::Counter(packets, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/frame"] = static_cast<double>(allocationsSoFar() - allocationsBefore) / frames;
    if (playback.faults() != 0) {
        state.SkipWithError("a fragment broke the renderer's rules");
    }
}

// The host reads each fragment header and nothing more.
void BM_Playback(benchmark::State& state) {
    playFrames(state, PacketHandling::Touch);
}

// The host checks every fragment and reassembles every frame, as zevr-play does.
void BM_PlaybackChecked(benchmark::State& state) {
    playFrames(state, PacketHandling::Check);
}

BENCHMARK(BM_Playback)->ArgName("frame_bytes")->Arg(490)->Arg(5000)->Arg(50000)->Arg(500000);
BENCHMARK(BM_PlaybackChecked)->ArgName("frame_bytes")->Arg(490)->Arg(5000)->Arg(50000)->Arg(500000);

constexpr std::uint32_t kSeekFrames = 30000;

// Seek and the first packet after it, to the frame just before a key frame,
// so that the key-frame search walks back the whole interval less one.
void BM_SeekToFirstPacket(benchmark::State& state) {
    const auto interval = static_cast<std::uint32_t>(state.range(0));
    Playback playback(recording(kSeekFrames, 490, interval), PacketHandling::Touch);
    if (!playback.open()) {
        state.SkipWithError("the stream header was refused");
        return;
    }
    std::vector<std::uint32_t> targets;
    for (std::uint32_t frame = interval - 1; frame < kSeekFrames; frame += interval) {
        targets.push_back(frame);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const std::uint32_t target = targets[next];
        next = next + 1 == targets.size() ? 0 : next + 1;
        if (!playback.seek(target * kFramePeriodMs) || !playback.nextPacket()) {
            state.SkipWithError("no packet after the seek");
            return;
        }
        benchmark::DoNotOptimize(playback.lastFrameNumber());
    }
    state.counters["steps_back"] = interval - 1;
    if (playback.lastFrameNumber() % interval != 0) {
        state.SkipWithError("the seek did not land on a key frame");
    }
}

BENCHMARK(BM_SeekToFirstPacket)->ArgName("key_interval")->Arg(1)->Arg(30)->Arg(300)->Arg(3000);

// A whole opening, from RMACreateInstance to the stream header, with an index
// of `entries` frames; each frame has 2 bytes, so the index dominates.
void BM_StreamHeader(benchmark::State& state) {
    const auto entries = static_cast<std::uint32_t>(state.range(0));
    Playback playback(recording(entries, 2, 30), PacketHandling::Touch);
    for (auto _ : state) {
        if (!playback.open()) {
            state.SkipWithError("the stream header was refused");
            return;
        }
    }
    state.counters["per_entry"] =
        benchmark::Counter(static_cast<double>(entries),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * entries * 16);
}

BENCHMARK(BM_StreamHeader)->ArgName("entries")->Arg(1)->Arg(1000)->Arg(100000)->Arg(1000000);

}  // namespace
}  // namespace zevr::bench

BENCHMARK_MAIN();
