/*
 * Classifies list sizes and chunk ids met in unfinished inputs, and words a size for messages,
 * with "1 byte" in the singular.
 */
#include "list_size.h"

#include "chunk_id.h"

namespace zevr::mux {

bool isUnfilledSize(std::uint32_t size) {
    return size == 0 || size == 0xFFFFFFFFu;
}

bool isMoviChunk(FourCC id) {
    return streamNumberOf(id).has_value();
}

std::string announcedSizeText(std::uint32_t size) {
    if (size == 0xFFFFFFFFu) return "no size (0xFFFFFFFF)";
    return "a size of " + std::to_string(size) + " byte" + (size == 1 ? "" : "s");
}

}  // namespace zevr::mux
