/*
 * Finds the video format in a recording's first bytes by walking the chunks of the stream list up
 * to the first "strf". Chunk sizes come from the file, so each end is checked before the bytes
 * behind it are read. Bytes that do not fit this shape give an empty result.
 */
#include "stream_format.h"

#include <cstring>

#include "decoders/byte_order.h"

namespace zevr::render {

namespace {

// Every read below lies within the region: the list's and chunks' ends are
// checked against it first.
std::uint32_t word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return readU32(bytes, at).value();
}

}  // namespace

std::optional<StreamFormat> readStreamFormat(std::span<const std::uint8_t> headerRegion) {
    const std::span<const std::uint8_t> region =
        headerRegion.first(std::min(headerRegion.size(), kHeaderRegionSize));
    constexpr std::size_t kListHeader = 12;
    constexpr std::size_t kChunkHeader = 8;
    constexpr std::size_t kBitmapInfoSize = 40;
    if (region.size() < kStreamListOffset + kListHeader || !hasFourCC(region, kStreamListOffset, "LIST") ||
        !hasFourCC(region, kStreamListOffset + 8, "strl")) {
        return std::nullopt;
    }
    // The list's chunks, as far as both the list and the region reach.
    const std::uint64_t listEnd = std::min<std::uint64_t>(
        kStreamListOffset + 8 + std::uint64_t{word(region, kStreamListOffset + 4)}, region.size());
    // Offsets are 64-bit, so adding a 32-bit size taken from the file cannot wrap round and slip
    // past the checks.
    std::uint64_t at = kStreamListOffset + kListHeader;
    while (at + kChunkHeader <= listEnd) {
        const std::uint64_t size = word(region, at + 4);
        const std::uint64_t body = at + kChunkHeader;
        if (hasFourCC(region, at, "strf")) {
            // A format cut off by the end of the list or region is refused whole, not returned
            // with part of its extra data.
            if (size < kBitmapInfoSize || body + size > listEnd) {
                return std::nullopt;
            }
            StreamFormat format;
            std::memcpy(format.compression.data(), region.data() + body + 16, 4);
            format.width = static_cast<std::int32_t>(word(region, body + 4));
            format.height = static_cast<std::int32_t>(word(region, body + 8));
            format.bitCount = readU16(region, body + 14).value();
            format.extraData.assign(region.begin() + static_cast<std::ptrdiff_t>(body + kBitmapInfoSize),
                                    region.begin() + static_cast<std::ptrdiff_t>(body + size));
            return format;
        }
        // An odd body is followed by a pad byte: after 5 bytes the next header starts 6 past the
        // body's start.
        at = body + size + (size & 1u);
    }
    return std::nullopt;
}

}  // namespace zevr::render
