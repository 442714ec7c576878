// Recordings built in memory for the benchmarks, with the streaming writer
// that zevr-mux uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zevr::bench {

// The frame period of every benchmark recording: 40 ms, 25 frames a second.
inline constexpr std::uint32_t kMicroSecPerFrame = 40000;
inline constexpr std::uint32_t kFramePeriodMs = kMicroSecPerFrame / 1000;

// `frameCount` "00dc" frames of `frameLength` bytes each, a key frame every
// `keyInterval` frames from frame 0. Throws std::runtime_error when the
// writer refuses.
std::vector<std::uint8_t> makeRecording(std::uint32_t frameCount, std::uint32_t frameLength,
                                        std::uint32_t keyInterval);

// Frames of `frameLength` bytes, as many as fill about `totalBytes`, never
// fewer than `minimumFrames`.
std::uint32_t framesFor(std::uint64_t totalBytes, std::uint32_t frameLength, std::uint32_t minimumFrames);

}  // namespace zevr::bench
