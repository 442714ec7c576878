#include "frame_lengths.h"

namespace zevr::render {

namespace {

std::uint32_t word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

constexpr std::size_t kMoviSizeOffset = 2040;
constexpr std::uint64_t kChunkOffsetOrigin = 2044;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kLengthInEntry = 12;

}  // namespace

std::optional<std::uint64_t> indexChunkOffset(std::span<const std::uint8_t> headerRegion) {
    if (headerRegion.size() < kMoviSizeOffset + 4) {
        return std::nullopt;
    }
    return kChunkOffsetOrigin + word(headerRegion, kMoviSizeOffset);
}

std::vector<std::uint32_t> frameLengths(std::span<const std::uint8_t> indexBody) {
    std::vector<std::uint32_t> lengths;
    lengths.reserve(indexBody.size() / kEntrySize);
    for (std::size_t at = 0; indexBody.size() - at >= kEntrySize; at += kEntrySize) {
        lengths.push_back(word(indexBody, at + kLengthInEntry));
    }
    return lengths;
}

}  // namespace zevr::render
