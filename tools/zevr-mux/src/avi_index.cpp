/*
 * Decodes the bodies of the two AVI index kinds, the flat "idx1" table and the two-level OpenDML
 * indexes. For OpenDML, the super index gives the places of standard index chunks, whose bodies
 * then go through decodeStandardIndex() to give absolute data offsets. Both OpenDML decoders check
 * the entry layout and the claimed count before reading any entry.
 */
#include "avi_index.h"

#include <string>

namespace zevr::mux {

namespace {

constexpr std::uint8_t kIndexOfIndexes = 0x00;
constexpr std::uint8_t kIndexOfChunks = 0x01;
constexpr std::size_t kOpenDmlHeaderSize = 24;
constexpr std::uint32_t kDeltaFrameBit = 0x80000000u;

}  // namespace

std::vector<Idx1Entry> decodeIdx1(Bytes body) {
    std::vector<Idx1Entry> entries;
    entries.reserve(body.size() / 16);
    // A 40-byte body yields two entries; the last 8 bytes fail the fits() test.
    for (std::size_t offset = 0; fits(body.size(), offset, 16); offset += 16) {
        entries.push_back({*fourCCAt(body, offset), *u32At(body, offset + 4), *u32At(body, offset + 8),
                           *u32At(body, offset + 12)});
    }
    return entries;
}

// The result is the amount to add to each idx1 offset. A first entry of 4 with the first chunk at
// 2048 gives 2044; equal values give 0, meaning file offsets.
std::optional<std::uint64_t> idx1Origin(std::uint32_t firstEntryOffset, std::uint64_t firstChunkOffset) {
    if (firstEntryOffset == firstChunkOffset) return 0;
    // Offsets from the "movi" list type, as most writers give them, and from
    // anywhere else: the first entry lines up with the first chunk.
    if (firstEntryOffset < firstChunkOffset) return firstChunkOffset - firstEntryOffset;
    return std::nullopt;
}

Result<std::vector<SuperIndexEntry>> decodeSuperIndex(Bytes body) {
    if (body.size() < kOpenDmlHeaderSize) return Failure{"the OpenDML super index is too short"};
    const std::uint16_t longsPerEntry = *u16At(body, 0);
    const std::uint8_t indexType = body[3];
    const std::uint32_t entriesInUse = *u32At(body, 4);
    if (indexType != kIndexOfIndexes || longsPerEntry != 4) {
        return Failure{"the OpenDML super index has an unknown entry type"};
    }
    // The count is widened before multiplying: 0x10000000 entries of 16 bytes would wrap to 0 in
    // 32 bits and pass. The dereferences in the loop rely on this check.
    if (!fits(body.size() - kOpenDmlHeaderSize, 0, std::uint64_t{entriesInUse} * 16)) {
        return Failure{"the OpenDML super index claims " + std::to_string(entriesInUse) + " entries"};
    }
    std::vector<SuperIndexEntry> entries;
    for (std::size_t k = 0; k < entriesInUse; ++k) {
        const std::size_t at = kOpenDmlHeaderSize + 16 * k;
        entries.push_back({*u64At(body, at), *u32At(body, at + 8), *u32At(body, at + 12)});
    }
    return entries;
}

Result<StandardIndex> decodeStandardIndex(Bytes body) {
    if (body.size() < kOpenDmlHeaderSize) return Failure{"an OpenDML standard index is too short"};
    const std::uint16_t longsPerEntry = *u16At(body, 0);
    const std::uint8_t subType = body[2];
    const std::uint8_t indexType = body[3];
    const std::uint32_t entriesInUse = *u32At(body, 4);
    // Entry width is counted in 32-bit units, so 2 means the 8 bytes per entry used below.
    if (indexType != kIndexOfChunks || subType != 0 || longsPerEntry != 2) {
        return Failure{"an OpenDML standard index has an unknown entry type"};
    }
    if (!fits(body.size() - kOpenDmlHeaderSize, 0, std::uint64_t{entriesInUse} * 8)) {
        return Failure{"an OpenDML standard index claims " + std::to_string(entriesInUse) + " entries"};
    }
    StandardIndex index;
    index.chunkId = *fourCCAt(body, 8);
    const std::uint64_t base = *u64At(body, 12);
    for (std::size_t k = 0; k < entriesInUse; ++k) {
        const std::size_t at = kOpenDmlHeaderSize + 8 * k;
        const std::uint32_t offset = *u32At(body, at);
        const std::uint32_t size = *u32At(body, at + 4);
        // Tested before adding, as the 64-bit sum would wrap silently.
        if (base > UINT64_MAX - offset) return Failure{"an OpenDML standard index points past any file"};
        // The top bit is a flag, not part of the length: 0x80000400 gives 1024 bytes and no key
        // frame, 0x400 the same length as a key frame.
        index.entries.push_back({base + offset, size & ~kDeltaFrameBit, (size & kDeltaFrameBit) == 0});
    }
    return index;
}

}  // namespace zevr::mux
