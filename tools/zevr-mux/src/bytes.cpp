#include "bytes.h"

namespace zevr::mux {

namespace {

std::optional<std::uint64_t> littleEndianAt(Bytes bytes, std::size_t offset, std::size_t width) {
    if (!fits(bytes.size(), offset, width)) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[offset + i]} << (8 * i);
    return value;
}

}  // namespace

std::optional<std::uint16_t> u16At(Bytes bytes, std::size_t offset) {
    if (auto value = littleEndianAt(bytes, offset, 2)) return static_cast<std::uint16_t>(*value);
    return std::nullopt;
}

std::optional<std::uint32_t> u32At(Bytes bytes, std::size_t offset) {
    if (auto value = littleEndianAt(bytes, offset, 4)) return static_cast<std::uint32_t>(*value);
    return std::nullopt;
}

std::optional<std::uint64_t> u64At(Bytes bytes, std::size_t offset) {
    return littleEndianAt(bytes, offset, 8);
}

std::optional<FourCC> fourCCAt(Bytes bytes, std::size_t offset) {
    if (!fits(bytes.size(), offset, 4)) return std::nullopt;
    return FourCC::fromBytes(bytes.subspan(offset).first<4>());
}

}  // namespace zevr::mux
