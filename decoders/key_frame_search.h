// Choosing where playback restarts after a seek.
#pragma once

#include <optional>

#include "decoders/byte_order.h"

namespace zevr {

// The frame whose time span holds `time`; nothing for a frame period of 0.
std::optional<rma::UINT32> targetFrame(rma::UINT32 time, rma::UINT32 framePeriod) noexcept;

// Walks back from `target` to the nearest entry flagged as a key frame,
// ending at entry 0 whatever its flag. A target at or past the last whole
// entry starts at that entry. Nothing for an index without a whole entry.
std::optional<rma::UINT32> findKeyFrame(Bytes index, rma::UINT32 entryCount, rma::UINT32 target) noexcept;

}  // namespace zevr
