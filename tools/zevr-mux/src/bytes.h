#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "decoders/byte_order.h"
#include "zevr/writer/four_cc.h"

namespace zevr::mux {

using Bytes = std::span<const std::uint8_t>;
using zevr::writer::FourCC;

// Little-endian fields at an offset, empty when they do not lie within `bytes`.
std::optional<std::uint16_t> u16At(Bytes bytes, std::size_t offset);
std::optional<std::uint32_t> u32At(Bytes bytes, std::size_t offset);
std::optional<std::uint64_t> u64At(Bytes bytes, std::size_t offset);
std::optional<FourCC> fourCCAt(Bytes bytes, std::size_t offset);

// True when [offset, offset + length) lies within a range of `size` bytes:
// the module's rule, over 64 bits, since input files pass 4 GiB.
constexpr bool fits(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
    return fitsIn<std::uint64_t>(size, offset, length);
}

}  // namespace zevr::mux
