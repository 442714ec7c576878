#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zevr/writer/four_cc.h"

namespace zevr::writer::detail {

inline void putU32(std::span<std::uint8_t> out, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void putFourCC(std::span<std::uint8_t> out, std::size_t offset, const FourCC& code) {
    for (std::size_t i = 0; i < 4; ++i) out[offset + i] = code.bytes[i];
}

inline void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Byte by byte, as appendU32: GCC 12 at -O3 takes a four-byte range insert
// into an empty vector for an overflow and warns (stringop-overflow).
inline void appendFourCC(std::vector<std::uint8_t>& out, const FourCC& code) {
    for (std::uint8_t byte : code.bytes) out.push_back(byte);
}

inline std::array<std::uint8_t, 4> u32Bytes(std::uint32_t value) {
    std::array<std::uint8_t, 4> bytes{};
    putU32(bytes, 0, value);
    return bytes;
}

}  // namespace zevr::writer::detail
