/*
 * Checks a frame chunk's id and works out the sizes for reading it and cutting it into fragments,
 * answering nothing when the input is out of range.
 */
#include "packets/frame_chunk.h"

#include "reader/layout.h"

namespace zevr {

std::optional<rma::UINT32> frameChunkKind(Bytes chunk) noexcept {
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

// An odd length reads one byte more: 7 gives 8 + 7 + 1 = 16.
std::optional<rma::UINT32> frameReadSize(rma::UINT32 chunkLength) noexcept {
    if (chunkLength > kFramePayloadMax) {
        return std::nullopt;
    }
    // L + pad stays within 65,535 fragments (the maximum is even), so no sum wraps.
    return layout::kFrameChunkHeaderSize + chunkLength + (chunkLength & 1u);
}

std::optional<rma::UINT16> fragmentCountFor(rma::UINT32 payloadLength) noexcept {
    if (payloadLength > kFramePayloadMax) {
        return std::nullopt;
    }
    // Rounds up: 980 bytes give 2, 981 give 3, and 0 gives 0.
    const rma::UINT32 count =
        payloadLength / kFragmentPayloadMax + (payloadLength % kFragmentPayloadMax != 0 ? 1u : 0u);
    return static_cast<rma::UINT16>(count);
}

}  // namespace zevr
