// Recordings of very many frames, written frame by frame with the streaming
// writer so that no description of each frame is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zevr::test {

struct FrameRun {
    std::size_t count;
    std::uint32_t length;  // bytes of each frame, each of value (frame number & 0xFF)
};

// The runs one after another; frame 0 is the only key frame.
std::vector<std::uint8_t> recordingOfRuns(const std::vector<FrameRun>& runs);

}  // namespace zevr::test
