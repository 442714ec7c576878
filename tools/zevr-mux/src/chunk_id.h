#pragma once

#include <cstdint>
#include <optional>

#include "bytes.h"

namespace zevr::mux {

// The two-digit stream number that a data chunk id such as "01wb" begins with.
std::optional<std::uint32_t> streamNumberOf(FourCC id);

enum class ChunkKind {
    CompressedFrame,    // "##dc"
    UncompressedFrame,  // "##db"
    Other,              // palette changes ("##pc"), audio, text, anything else
};

ChunkKind chunkKindOf(FourCC id);

// A frame chunk of the given stream.
bool isFrameOf(FourCC id, std::uint32_t stream);

}  // namespace zevr::mux
