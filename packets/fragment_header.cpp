/*
 * Writes a fragment header byte by byte, so neither the machine's byte order nor the alignment of
 * the output matters.
 */
#include "packets/fragment_header.h"

namespace zevr {

void encodeFragmentHeader(const FragmentHeader& header, std::span<rma::UINT8, 10> out) noexcept {
    out[0] = kFragmentMarker;
    out[1] = header.uncompressed != 0 ? 1 : 0;
    // Low byte first: a count of 300 (0x012C) is stored as 0x2C, 0x01.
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
