#include "bytes.h"

#include "decoders/byte_order.h"

namespace zevr::mux {

// The module's own little-endian reads, the one definition of them.
std::optional<std::uint16_t> u16At(Bytes bytes, std::size_t offset) {
    return readU16(bytes, offset);
}

std::optional<std::uint32_t> u32At(Bytes bytes, std::size_t offset) {
    return readU32(bytes, offset);
}

std::optional<std::uint64_t> u64At(Bytes bytes, std::size_t offset) {
    const auto low = readU32(bytes, offset);
    if (!low) return std::nullopt;
    const auto high = readU32(bytes, offset + 4);  // offset + 4 lies within bytes
    if (!high) return std::nullopt;
    return std::uint64_t{*high} << 32 | *low;
}

std::optional<FourCC> fourCCAt(Bytes bytes, std::size_t offset) {
    if (!fits(bytes.size(), offset, 4)) return std::nullopt;
    return FourCC::fromBytes(bytes.subspan(offset).first<4>());
}

}  // namespace zevr::mux
