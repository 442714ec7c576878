// A frame chunk as the frame read delivers it: an 8-byte chunk header, then
// the payload (the frame data and, for an odd length, its pad byte). Inline,
// since they run for every frame.
#pragma once

#include <optional>

#include "decoders/byte_order.h"
#include "decoders/layout.h"

namespace zevr {

// A fragment, the payload of one packet: the 10-byte fragment header, then
// at most 490 frame bytes. The one definition of these sizes, for the
// module, the host's fragment checker and the tools.
inline constexpr rma::UINT32 kFragmentHeaderSize = 10;
inline constexpr rma::UINT32 kFragmentPayloadMax = 490;
inline constexpr rma::UINT32 kMaxPacketSize = kFragmentHeaderSize + kFragmentPayloadMax;
// The most payload that 65,535 fragments of 490 bytes can carry.
inline constexpr rma::UINT32 kFramePayloadMax = 65535u * kFragmentPayloadMax;

// 1 for "00db" (uncompressed), 0 for "00dc"; nothing for any other id or
// for fewer than the 8 bytes of a chunk header.
inline std::optional<rma::UINT32> frameChunkKind(Bytes chunk) noexcept {
    if (!fitsIn(chunk.size(), 0, layout::kFrameChunkHeaderSize)) {
        return std::nullopt;
    }
    if (chunk[0] != '0' || chunk[1] != chunk[0] || chunk[2] != 'd') {
        return std::nullopt;
    }
    switch (chunk[3]) {
        case 'b': return 1u;
        case 'c': return 0u;
        default: return std::nullopt;
    }
}

// Bytes to read for a frame of data length L: header, data and pad byte.
// Nothing when the payload would be too long to fragment.
inline std::optional<rma::UINT32> frameReadSize(rma::UINT32 chunkLength) noexcept {
    if (chunkLength > kFramePayloadMax) {
        return std::nullopt;
    }
    // L + pad stays within 65,535 fragments (the maximum is even), so no sum wraps.
    return layout::kFrameChunkHeaderSize + chunkLength + (chunkLength & 1u);
}

// Fragments needed for a payload; nothing above 65,535 fragments.
inline std::optional<rma::UINT16> fragmentCountFor(rma::UINT32 payloadLength) noexcept {
    if (payloadLength > kFramePayloadMax) {
        return std::nullopt;
    }
    // One division: the bound above keeps the sum far from wrapping.
    return static_cast<rma::UINT16>((payloadLength + kFragmentPayloadMax - 1) / kFragmentPayloadMax);
}

}  // namespace zevr
