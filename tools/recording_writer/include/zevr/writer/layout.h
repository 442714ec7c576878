#pragma once

#include <cstdint>

#include "decoders/frame_chunk.h"
#include "decoders/layout.h"

// Fixed positions and limits of a recording file. Those the module reads by
// are the module's own constants (decoders/layout.h), defined there once.
namespace zevr::writer::layout {

namespace readLayout = zevr::layout;

inline constexpr std::uint32_t kRiffHeaderSize = 12;  // "RIFF", size, "AVI "
inline constexpr std::uint32_t kListHeaderSize = 12;  // "LIST", size, list type
inline constexpr std::uint32_t kChunkHeaderSize = 8;  // id, size
inline constexpr std::uint32_t kMainHeaderSize = 56;  // body of "avih"
// The "avih" body starts with dwMicroSecPerFrame.
inline constexpr std::uint32_t kMainHeaderOffset = readLayout::kMicroSecPerFrameOffset;
// The "strl" list follows "avih", where the module's stream header read starts.
inline constexpr std::uint32_t kStreamListOffset = readLayout::kStreamHeaderOffset;
// The body of "strh", after the list header and its chunk header.
inline constexpr std::uint32_t kStreamHeaderOffset = kStreamListOffset + kListHeaderSize + kChunkHeaderSize;
// The "movi" list's id and size precede its type, the index origin.
inline constexpr std::uint32_t kMoviListOffset = readLayout::kMoviOrigin - kChunkHeaderSize;
inline constexpr std::uint32_t kMoviSizeOffset =
    readLayout::kStreamHeaderOffset + readLayout::kMoviListSizeInStreamHeader;
inline constexpr std::uint32_t kIndexOrigin =
    readLayout::kMoviOrigin;  // the "movi" list type; index offsets count from here
inline constexpr std::uint32_t kFirstFrameOffset = readLayout::kFirstFrameOffset;
inline constexpr std::uint32_t kHeaderRegionSize = kFirstFrameOffset;
static_assert(kMainHeaderOffset == kRiffHeaderSize + kListHeaderSize + kChunkHeaderSize);
static_assert(kStreamListOffset == kMainHeaderOffset + kMainHeaderSize);

// Offsets of the main header fields, in the file.
inline constexpr std::uint32_t kMicroSecPerFrameOffset = readLayout::kMicroSecPerFrameOffset;
inline constexpr std::uint32_t kTotalFramesOffset = readLayout::kTotalFramesOffset;
inline constexpr std::uint32_t kSuggestedBufferSizeOffset = kMainHeaderOffset + 28;  // dwSuggestedBufferSize
inline constexpr std::uint32_t kSignatureOffset = readLayout::kSignatureOffset;
inline constexpr std::uint32_t kVersionOffset = readLayout::kVersionMajorOffset;
inline constexpr std::uint32_t kPrerollOffset = readLayout::kPrerollOffset;

// Offsets inside the "strh" body.
inline constexpr std::uint32_t kStreamLengthField = 32;
inline constexpr std::uint32_t kStreamSuggestedBufferField = 36;
inline constexpr std::uint32_t kStreamHeaderMinimumForCounts = 40;

inline constexpr std::uint32_t kIndexEntrySize = readLayout::kIndexEntrySize;
inline constexpr std::uint32_t kKeyFrameFlag = readLayout::kKeyFrameFlag;  // AVIIF_KEYFRAME
inline constexpr std::uint32_t kHasIndexFlag = 0x10;                       // AVIF_HASINDEX in the main header

// A frame is sent in at most 65535 fragments of 490 bytes.
inline constexpr std::uint32_t kMaxFramePayload = zevr::kFramePayloadMax;
// Every position and length must stay below 2^32.
inline constexpr std::uint64_t kFileSizeLimit = std::uint64_t{1} << 32;

inline constexpr std::uint32_t kMinMicroSecPerFrame = 1000;

constexpr std::uint64_t padded(std::uint64_t length) {
    return length + (length & 1u);
}
constexpr std::uint64_t chunkFootprint(std::uint64_t dataLength) {
    return kChunkHeaderSize + padded(dataLength);
}

}  // namespace zevr::writer::layout
