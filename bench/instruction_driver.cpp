// Plays a recording built in memory through the pooled host, for counting
// instructions with callgrind: run it with --toggle-collect='*playToTheEnd*'
// so that only the steady state is counted, after one pass has filled the
// pools. Prints what was played as one line of key=value pairs.
//
//   zevr-bench-instructions FRAME_BYTES FRAMES [check]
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

}  // namespace zevr::bench

int main(int argc, char** argv) {
    using namespace zevr::bench;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FRAME_BYTES FRAMES [check]\n", argv[0]);
        return 2;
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
