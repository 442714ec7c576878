// The 10-byte header in front of every fragment, as the renderer reads it:
// marker, uncompressed flag, fragment count, fragment number, frame number,
// little-endian and unaligned.
#pragma once

#include <span>

#include "rma/types.h"

namespace zevr {

struct FragmentHeader {
    rma::UINT8 uncompressed = 0;
    rma::UINT16 fragmentCount = 0;
    rma::UINT16 fragmentNumber = 0;
    rma::UINT32 frameNumber = 0;
};

inline constexpr rma::UINT8 kFragmentMarker = 1;

// Ten stores; inline, since it runs for every fragment.
inline void encodeFragmentHeader(const FragmentHeader& header, std::span<rma::UINT8, 10> out) noexcept {
    out[0] = kFragmentMarker;
    out[1] = header.uncompressed != 0 ? 1 : 0;
    out[2] = static_cast<rma::UINT8>(header.fragmentCount);
    out[3] = static_cast<rma::UINT8>(header.fragmentCount >> 8);
    out[4] = static_cast<rma::UINT8>(header.fragmentNumber);
    out[5] = static_cast<rma::UINT8>(header.fragmentNumber >> 8);
    out[6] = static_cast<rma::UINT8>(header.frameNumber);
    out[7] = static_cast<rma::UINT8>(header.frameNumber >> 8);
    out[8] = static_cast<rma::UINT8>(header.frameNumber >> 16);
    out[9] = static_cast<rma::UINT8>(header.frameNumber >> 24);
}

}  // namespace zevr
