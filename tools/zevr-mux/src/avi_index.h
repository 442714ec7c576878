#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bytes.h"
#include "result.h"

namespace zevr::mux {

// One "idx1" entry.
struct Idx1Entry {
    FourCC id;
    std::uint32_t flags = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// Whole 16-byte entries of an "idx1" body; a partial last entry is dropped.
std::vector<Idx1Entry> decodeIdx1(Bytes body);

// What idx1 offsets count from. Some writers give file offsets, most give
// offsets from the "movi" list type, a few from elsewhere; the real position
// of the first chunk in the list tells them apart. Empty when the offset
// cannot belong to that chunk.
std::optional<std::uint64_t> idx1Origin(std::uint32_t firstEntryOffset, std::uint64_t firstChunkOffset);

// OpenDML super index ("indx" in the stream's header list): where each
// standard index chunk lies.
struct SuperIndexEntry {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t duration = 0;
};
Result<std::vector<SuperIndexEntry>> decodeSuperIndex(Bytes body);

// OpenDML standard index ("ix##" chunk body). Offsets point at chunk data,
// relative to baseOffset; bit 31 of a size marks a frame that is not a key frame.
struct StandardIndexEntry {
    std::uint64_t dataOffset = 0;  // absolute file offset of the chunk's data
    std::uint32_t length = 0;
    bool keyFrame = false;
};
struct StandardIndex {
    FourCC chunkId;
    std::vector<StandardIndexEntry> entries;
};
Result<StandardIndex> decodeStandardIndex(Bytes body);

}  // namespace zevr::mux
