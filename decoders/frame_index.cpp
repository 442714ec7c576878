// Decoding the movi list size, the index chunk header and the index entries.
#include "decoders/frame_index.h"

#include <limits>

#include "decoders/layout.h"

namespace zevr {

std::optional<rma::UINT32> moviListSize(Bytes streamHeaderRegion) noexcept {
    // The four bytes end at 1956, so a region cut short after them still gives the size.
    return readU32(streamHeaderRegion, layout::kMoviListSizeInStreamHeader);
}

std::optional<IndexChunkHeader> decodeIndexChunkHeader(Bytes chunkHeader) noexcept {
    const std::optional<rma::UINT32> size = readU32(chunkHeader, 4);
    // An odd size gains a pad byte below, and 0xFFFFFFFF is the one value where that sum would
    // wrap to 0. A size of 33 gives 34, and 0xFFFFFFFE is even and stays as it is.
    if (!size || *size == std::numeric_limits<rma::UINT32>::max()) {
        return std::nullopt;
    }
    IndexChunkHeader header;
    // Another id does not fail the decode, so callers must test isIndex before they treat
    // bodyLength as that of an index.
    header.isIndex = hasFourCC(chunkHeader, 0, "idx1");
    header.bodyLength = *size + (*size & 1u);
    return header;
}

rma::UINT32 wholeEntryCount(std::size_t bodySize) noexcept {
    const std::size_t count = bodySize / layout::kIndexEntrySize;
    // Clamped, since a bare cast would drop the high bits of a larger count.
    return count > std::numeric_limits<rma::UINT32>::max() ? std::numeric_limits<rma::UINT32>::max()
                                                           : static_cast<rma::UINT32>(count);
}

std::optional<IndexEntry> indexEntry(Bytes index, rma::UINT32 k) noexcept {
    // Past this test all 16 bytes are present, so the zero fallbacks below are never taken. With
    // 47 bytes, k = 1 reads its flags at 20, while k = 2 is refused.
    if (k >= wholeEntryCount(index.size())) {
        return std::nullopt;
    }
    const std::size_t base = static_cast<std::size_t>(k) * layout::kIndexEntrySize;
    IndexEntry entry;
    entry.flags = readU32(index, base + layout::kEntryFlagsOffset).value_or(0);
    entry.chunkOffset = readU32(index, base + layout::kEntryChunkOffsetOffset).value_or(0);
    entry.chunkLength = readU32(index, base + layout::kEntryChunkLengthOffset).value_or(0);
    return entry;
}

}  // namespace zevr
