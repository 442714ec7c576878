/*
 * Takes bits from a byte span through one bit cursor. Both Exp-Golomb readers draw on bits(), so
 * its bounds check and its lasting failure flag cover them as well.
 */
#include "bit_reader.h"

namespace zevr::mux {

std::optional<std::uint32_t> BitReader::bits(unsigned count) {
    if (failed_ || count > 32 || !fits(std::uint64_t{bytes_.size()} * 8, position_, count)) {
        failed_ = true;
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i, ++position_) {
        // Bit 0 is the top bit of byte 0.
        const std::uint8_t byte = bytes_[static_cast<std::size_t>(position_ / 8)];
        value = (value << 1) | ((byte >> (7 - position_ % 8)) & 1u);
    }
    return value;
}

std::optional<std::uint32_t> BitReader::unsignedExpGolomb() {
    unsigned zeros = 0;
    while (true) {
        const auto bit = bits(1);
        if (!bit) return std::nullopt;
        if (*bit == 1) break;
        // At most 31 zeros are accepted, which keeps the largest code, 2^32 - 2, within 32 bits.
        if (++zeros > 31) {
            failed_ = true;
            return std::nullopt;
        }
    }
    const auto rest = bits(zeros);
    if (!rest) return std::nullopt;
    // Bits 00101: two zeros, then rest = 1, so 4 - 1 + 1 = 4.
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + *rest);
}

std::optional<std::int32_t> BitReader::signedExpGolomb() {
    const auto code = unsignedExpGolomb();
    if (!code) return std::nullopt;
    // Codes 1, 2, 3, 4 become 1, -1, 2, -2.
    const auto magnitude = static_cast<std::int32_t>((std::uint64_t{*code} + 1) / 2);
    return (*code & 1u) != 0 ? magnitude : -magnitude;
}

}  // namespace zevr::mux
