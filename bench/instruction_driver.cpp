// Plays a recording built in memory through the pooled host, for counting
// instructions with callgrind: run it with --toggle-collect='*playToTheEnd*'
// so that only the steady state is counted, after one pass has filled the
// pools; or seeks to the frame before every key frame, each followed by the
// first packet, counted with --toggle-collect='*seekEverywhere*'. Prints
// what was done as one line of key=value pairs.
//
//   zevr-bench-instructions FRAME_BYTES FRAMES [check]
//   zevr-bench-instructions seek KEY_INTERVAL
#include <cstdio>
#include <cstdlib>
#include <string>

#include "playback.h"
#include "recordings.h"

namespace zevr::bench {

// Kept out of line: its name is what callgrind's collection is switched on.
[[gnu::noinline]] void playToTheEnd(Playback& playback) {
    while (playback.nextPacket()) {
    }
}

constexpr std::uint32_t kSeekFrames = 30000;

// Seeks to the frame just before each key frame, so that every search walks
// back the whole interval less one, and takes the first packet after it.
[[gnu::noinline]] std::uint32_t seekEverywhere(Playback& playback, std::uint32_t interval) {
    std::uint32_t seeks = 0;
    for (std::uint32_t frame = interval - 1; frame < kSeekFrames; frame += interval) {
        if (!playback.seek(frame * kFramePeriodMs) || !playback.nextPacket()) {
            return 0;
        }
        ++seeks;
    }
    return seeks;
}

int seekMain(std::uint32_t interval) {
    const auto bytes = makeRecording(kSeekFrames, 490, interval);
    Playback playback(bytes, PacketHandling::Touch);
    // One seek first, not counted, so that the pools hold what a frame needs.
    if (interval == 0 || !playback.open() || !playback.seek(0) || !playback.nextPacket()) {
        std::fprintf(stderr, "the seeks failed\n");
        return 1;
    }
    const std::uint32_t seeks = seekEverywhere(playback, interval);
    std::printf("seeks=%u steps_back=%u\n", seeks, interval - 1);
    return seeks > 0 && playback.lastFrameNumber() % interval == 0 ? 0 : 1;
}

}  // namespace zevr::bench

int main(int argc, char** argv) {
    using namespace zevr::bench;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FRAME_BYTES FRAMES [check] | seek KEY_INTERVAL\n", argv[0]);
        return 2;
    }
    if (std::string(argv[1]) == "seek") {
        return seekMain(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    }
    const auto frameLength = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto frames = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const bool check = argc > 3 && std::string(argv[3]) == "check";

    const auto bytes = makeRecording(frames, frameLength, 30);
    Playback playback(bytes, check ? PacketHandling::Check : PacketHandling::Touch);
    if (!playback.open()) {
        std::fprintf(stderr, "the stream header was refused\n");
        return 1;
    }
    while (playback.nextPacket()) {  // one pass to fill the pools, not counted
    }
    if (!playback.seek(0)) {
        std::fprintf(stderr, "the seek back to the start failed\n");
        return 1;
    }
    const auto packetsBefore = playback.packets();
    const auto framesBefore = playback.frames();
    const auto bytesBefore = playback.frameBytes();
    playToTheEnd(playback);
    std::printf("packets=%llu frames=%llu frame_bytes=%llu faults=%llu\n",
                static_cast<unsigned long long>(playback.packets() - packetsBefore),
                static_cast<unsigned long long>(playback.frames() - framesBefore),
                static_cast<unsigned long long>(playback.frameBytes() - bytesBefore),
                static_cast<unsigned long long>(playback.faults()));
    return playback.faults() == 0 ? 0 : 1;
}
