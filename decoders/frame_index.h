// The index chunk header and the 16-byte entries of the frame index.
#pragma once

#include <optional>

#include "decoders/byte_order.h"
#include "decoders/layout.h"

namespace zevr {

// The movi list size from the 1960 bytes that follow the main header; absent
// when fewer than 1956 bytes were delivered.
std::optional<rma::UINT32> moviListSize(Bytes streamHeaderRegion) noexcept;

struct IndexChunkHeader {
    bool isIndex = false;        // the id is "idx1"
    rma::UINT32 bodyLength = 0;  // index size, plus the pad byte of an odd size
};

// Absent when fewer than 8 bytes were delivered, or when the body length
// cannot be held in 32 bits.
std::optional<IndexChunkHeader> decodeIndexChunkHeader(Bytes chunkHeader) noexcept;

struct IndexEntry {
    rma::UINT32 flags = 0;
    rma::UINT32 chunkOffset = 0;
    rma::UINT32 chunkLength = 0;
};

// Whole entries held in an index body of `bodySize` bytes.
rma::UINT32 wholeEntryCount(std::size_t bodySize) noexcept;

// Entry k, or nothing when the index does not hold it whole.
std::optional<IndexEntry> indexEntry(Bytes index, rma::UINT32 k) noexcept;

// Only dwChunkLength of entry k, all that a frame read needs; nothing when
// the index does not hold the entry whole.
inline std::optional<rma::UINT32> entryChunkLength(Bytes index, rma::UINT32 k) noexcept {
    if (k >= index.size() / layout::kIndexEntrySize) {
        return std::nullopt;
    }
    return readU32(index, std::size_t{k} * layout::kIndexEntrySize + layout::kEntryChunkLengthOffset);
}

}  // namespace zevr
