#pragma once

#include <cstdint>
#include <optional>

#include "bytes.h"

namespace zevr::mux {

// A chunk inside a byte range: id, declared size, where its body starts and
// where the next chunk starts (after the pad byte of an odd size).
struct ChunkView {
    FourCC id;
    std::uint32_t size = 0;
    std::size_t bodyOffset = 0;
    std::size_t next = 0;

    Bytes body(Bytes within) const { return within.subspan(bodyOffset, size); }
};

// The chunk whose header starts at `offset`; empty unless header and body lie
// within `bytes`. A missing final pad byte is tolerated.
std::optional<ChunkView> chunkAt(Bytes bytes, std::size_t offset);

inline bool isList(const ChunkView& chunk) {
    return chunk.id == FourCC("LIST");
}

// The list type of a "LIST" chunk, when its body has one.
std::optional<FourCC> listTypeOf(Bytes bytes, const ChunkView& chunk);

}  // namespace zevr::mux
