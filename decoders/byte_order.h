// Little-endian reads over byte spans. A read that would run past the span
// yields nothing instead of touching memory beyond it.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>

#include "rma/types.h"

namespace zevr {

using Bytes = std::span<const rma::UINT8>;

// True when [offset, offset + length) lies inside a range of `size` bytes;
// written so that no sum can wrap. Spans are measured in std::size_t; the
// converter's files, which pass 4 GiB, in 64 bits.
template <std::unsigned_integral Size = std::size_t>
constexpr bool fitsIn(std::type_identity_t<Size> size, std::type_identity_t<Size> offset,
                      std::type_identity_t<Size> length) noexcept {
    return offset <= size && length <= size - offset;
}

constexpr std::optional<rma::UINT16> readU16(Bytes bytes, std::size_t offset) noexcept {
    if (!fitsIn(bytes.size(), offset, 2)) {
        return std::nullopt;
    }
    return static_cast<rma::UINT16>(bytes[offset] | bytes[offset + 1] << 8);
}

constexpr std::optional<rma::UINT32> readU32(Bytes bytes, std::size_t offset) noexcept {
    if (!fitsIn(bytes.size(), offset, 4)) {
        return std::nullopt;
    }
    return static_cast<rma::UINT32>(bytes[offset]) | static_cast<rma::UINT32>(bytes[offset + 1]) << 8 |
           static_cast<rma::UINT32>(bytes[offset + 2]) << 16 |
           static_cast<rma::UINT32>(bytes[offset + 3]) << 24;
}

// Four-character codes are compared one byte at a time, in file order.
constexpr bool hasFourCC(Bytes bytes, std::size_t offset, const char (&code)[5]) noexcept {
    if (!fitsIn(bytes.size(), offset, 4)) {
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (bytes[offset + i] != static_cast<rma::UINT8>(code[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace zevr
