/*
 * Decodes RIFF chunk headers, checking header and body ranges before anything is read from them.
 */
#include "riff_chunk.h"

namespace zevr::mux {

std::optional<ChunkView> chunkAt(Bytes bytes, std::size_t offset) {
    if (!fits(bytes.size(), offset, 8)) return std::nullopt;
    const std::size_t bodyOffset = offset + 8;
    const std::uint32_t size = *u32At(bytes, offset + 4);
    if (!fits(bytes.size(), bodyOffset, size)) return std::nullopt;
    const std::size_t end = bodyOffset + size;
    // At offset 0, size 5 ends at 13 and next is 14, or 13 when the bytes stop there.
    const std::size_t next = (size % 2 != 0 && end < bytes.size()) ? end + 1 : end;
    return ChunkView{*fourCCAt(bytes, offset), size, bodyOffset, next};
}

std::optional<FourCC> listTypeOf(Bytes bytes, const ChunkView& chunk) {
    if (chunk.size < 4) return std::nullopt;
    return fourCCAt(bytes, chunk.bodyOffset);
}

}  // namespace zevr::mux
