#include "mpeg4_vop.h"

namespace zevr::mux {

namespace {

constexpr std::uint8_t kVopStartCode = 0xB6;

}  // namespace

std::optional<VopCodingType> firstVopCodingType(Bytes frame) {
    // A start code is 00 00 01 and a code byte; the coding type is the top two
    // bits of the byte after a VOP's code.
    for (std::size_t at = 0; frame.size() >= 5 && at <= frame.size() - 5; ++at) {
        if (frame[at] != 0 || frame[at + 1] != 0 || frame[at + 2] != 1) continue;
        if (frame[at + 3] != kVopStartCode) continue;
        return static_cast<VopCodingType>(frame[at + 4] >> 6);
    }
    return std::nullopt;
}

}  // namespace zevr::mux
