#include "list_size.h"

#include "chunk_id.h"

namespace zevr::mux {

bool isUnfilledSize(std::uint32_t size) {
    return size == 0 || size == 0xFFFFFFFFu;
}

namespace {

bool isDigit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

}  // namespace

bool isMoviChunk(FourCC id) {
    if (streamNumberOf(id)) return true;
    return id.bytes[0] == 'i' && id.bytes[1] == 'x' && isDigit(id.bytes[2]) && isDigit(id.bytes[3]);
}

std::string announcedSizeText(std::uint32_t size) {
    if (size == 0xFFFFFFFFu) return "no size (0xFFFFFFFF)";
    return "a size of " + std::to_string(size) + " byte" + (size == 1 ? "" : "s");
}

}  // namespace zevr::mux
