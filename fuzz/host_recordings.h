// The valid recordings that the host target plays: one of mixed frames
// (empty, one byte, exactly one fragment, just over, several fragments,
// "00db" and "00dc") and one of the writer's default frames with preroll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zevr/writer/recording_builder.h"

namespace zevr::fuzz {

struct HostRecording {
    writer::RecordingPlan plan;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> chunkOffsets;  // file offset of each frame chunk
    std::uint32_t framePeriod = 0;            // milliseconds
};

inline constexpr std::size_t kHostRecordingCount = 2;

const HostRecording& hostRecording(std::size_t which);

}  // namespace zevr::fuzz
