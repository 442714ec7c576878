/*
 * Sorts chunk ids by their characters alone: two decimal digits name the stream, then 'd' with 'c'
 * or 'b' marks a frame.
 */
#include "chunk_id.h"

namespace zevr::mux {

namespace {

bool isDigit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

}  // namespace

std::optional<std::uint32_t> streamNumberOf(FourCC id) {
    if (!isDigit(id.bytes[0]) || !isDigit(id.bytes[1])) return std::nullopt;
    return static_cast<std::uint32_t>((id.bytes[0] - '0') * 10 + (id.bytes[1] - '0'));
}

ChunkKind chunkKindOf(FourCC id) {
    if (!streamNumberOf(id) || id.bytes[2] != 'd') return ChunkKind::Other;
    if (id.bytes[3] == 'c') return ChunkKind::CompressedFrame;
    if (id.bytes[3] == 'b') return ChunkKind::UncompressedFrame;
    return ChunkKind::Other;
}

bool isFrameOf(FourCC id, std::uint32_t stream) {
    // An id without leading digits, such as "LIST", gives an empty optional, which equals no
    // stream number.
    return streamNumberOf(id) == stream && chunkKindOf(id) != ChunkKind::Other;
}

}  // namespace zevr::mux
