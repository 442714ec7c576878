// Where things stand in a recording: a RIFF AVI whose header region takes
// exactly the first 2048 bytes, so that the reader reaches everything by
// fixed offsets and never walks the chunk tree.
#pragma once

#include "rma/types.h"

namespace zevr::layout {

using rma::UINT32;

inline constexpr UINT32 kFileHeaderOffset = 0;
inline constexpr UINT32 kFileHeaderReadSize = 88;
inline constexpr UINT32 kMainHeaderSize = 84;

inline constexpr UINT32 kStreamHeaderOffset = 88;
// The rest of the header region, up to the first frame chunk.
inline constexpr UINT32 kStreamHeaderReadSize = 1960;
// The movi list size (file offset 2040) within those bytes.
inline constexpr UINT32 kMoviListSizeInStreamHeader = 1952;

// The movi list type; origin of every chunk offset in the index.
inline constexpr UINT32 kMoviOrigin = 2044;
inline constexpr UINT32 kFirstFrameOffset = 2048;

inline constexpr UINT32 kIndexChunkHeaderSize = 8;
inline constexpr UINT32 kIndexEntrySize = 16;
inline constexpr UINT32 kKeyFrameFlag = 0x10;
// Fields of an index entry, from its start: ckid, dwFlags, dwChunkOffset, dwChunkLength.
inline constexpr UINT32 kEntryFlagsOffset = 4;
inline constexpr UINT32 kEntryChunkOffsetOffset = 8;
inline constexpr UINT32 kEntryChunkLengthOffset = 12;

inline constexpr UINT32 kFrameChunkHeaderSize = 8;

// Main header fields, at their file offsets.
inline constexpr UINT32 kRiffSizeOffset = 4;
inline constexpr UINT32 kMicroSecPerFrameOffset = 32;
inline constexpr UINT32 kTotalFramesOffset = 48;
inline constexpr UINT32 kWidthOffset = 64;
inline constexpr UINT32 kHeightOffset = 68;
inline constexpr UINT32 kSignatureOffset = 72;
inline constexpr UINT32 kVersionMajorOffset = 76;
inline constexpr UINT32 kVersionMinorOffset = 77;
inline constexpr UINT32 kPrerollOffset = 80;

}  // namespace zevr::layout
