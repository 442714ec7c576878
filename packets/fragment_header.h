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

void encodeFragmentHeader(const FragmentHeader& header, std::span<rma::UINT8, 10> out) noexcept;

}  // namespace zevr
