#pragma once

#include <cstdint>
#include <optional>

#include "bytes.h"

namespace zevr::mux {

// How an H.264 frame separates its NAL units: start codes (Annex B, "H264"
// as most AVI writers store it) or a big-endian length of 1 to 4 bytes before
// each unit ("AVC1" with an avcC record).
struct NalFraming {
    std::uint8_t lengthSize = 0;  // 0: Annex B start codes

    static NalFraming annexB() { return {}; }
    static NalFraming lengthPrefixed(std::uint8_t size) { return {size}; }
};

// The framing that a stream's BITMAPINFOHEADER announces: length prefixes
// when the bytes behind the 40-byte header are an avcC record, else Annex B.
NalFraming nalFramingOf(Bytes bitmapInfo);

// True when the frame holds a slice of an IDR picture (NAL unit type 5).
// A frame whose data starts with a start code is read as Annex B whatever the
// framing says, as some writers label Annex B data "AVC1".
bool holdsIdrSlice(Bytes frame, NalFraming framing);

// The first NAL unit of `type` (7: a sequence parameter set), header byte
// included and emulation prevention bytes still in; empty when there is none.
std::optional<Bytes> firstNalOfType(Bytes frame, NalFraming framing, std::uint8_t type);

}  // namespace zevr::mux
