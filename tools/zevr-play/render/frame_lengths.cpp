/*
 * Reads the index's place and the frames' lengths out of bytes already in memory, taking short
 * input as an empty or shorter result.
 */
#include "frame_lengths.h"

#include "decoders/byte_order.h"
#include "decoders/layout.h"

namespace zevr::render {

namespace {

// The movi list's size, in the header region, as the module reads it.
constexpr std::size_t kMoviSizeOffset = layout::kStreamHeaderOffset + layout::kMoviListSizeInStreamHeader;

}  // namespace

std::optional<std::uint64_t> indexChunkOffset(std::span<const std::uint8_t> headerRegion) {
    const auto moviSize = readU32(headerRegion, kMoviSizeOffset);
    if (!moviSize) {
        return std::nullopt;
    }
    // Widened to 64 bits before adding, so a size near the 32-bit limit cannot wrap.
    return std::uint64_t{layout::kMoviOrigin} + *moviSize;
}

std::vector<std::uint32_t> frameLengths(std::span<const std::uint8_t> indexBody) {
    std::vector<std::uint32_t> lengths;
    lengths.reserve(indexBody.size() / layout::kIndexEntrySize);
    // The whole entry must fit: 40 bytes give two lengths, and the last 8 are left out.
    for (std::size_t at = 0; fitsIn(indexBody.size(), at, layout::kIndexEntrySize);
         at += layout::kIndexEntrySize) {
        lengths.push_back(readU32(indexBody, at + layout::kEntryChunkLengthOffset).value());
    }
    return lengths;
}

}  // namespace zevr::render
