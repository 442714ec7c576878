// A frame chunk as the frame read delivers it: an 8-byte chunk header, then
// the payload (the frame data and, for an odd length, its pad byte).
#pragma once

#include <optional>

#include "reader/byte_order.h"

namespace zevr {

inline constexpr rma::UINT32 kFragmentPayloadMax = 490;
inline constexpr rma::UINT32 kFragmentHeaderSize = 10;
// The most payload that 65,535 fragments of 490 bytes can carry.
inline constexpr rma::UINT32 kFramePayloadMax = 65535u * kFragmentPayloadMax;

// 1 for "00db" (uncompressed), 0 for "00dc"; nothing for any other id or
// for fewer than the 8 bytes of a chunk header.
std::optional<rma::UINT32> frameChunkKind(Bytes chunk) noexcept;

// Bytes to read for a frame of data length L: header, data and pad byte.
// Nothing when the payload would be too long to fragment.
std::optional<rma::UINT32> frameReadSize(rma::UINT32 chunkLength) noexcept;

// Fragments needed for a payload; nothing above 65,535 fragments.
std::optional<rma::UINT16> fragmentCountFor(rma::UINT32 payloadLength) noexcept;

}  // namespace zevr
