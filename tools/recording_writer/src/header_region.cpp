/*
 * Lays out the fixed-size front of a recording and makes default bodies for its stream chunks.
 * encodeHeaderRegion() first checks the stream chunks with headerRegionNeed(), then appends the
 * nested lists in file order and fills up with "JUNK", so that the "movi" list starts at the same
 * position whatever the chunks' sizes. The inner list sizes are computed before writing because
 * they precede their content; riffSize and moviSize are taken from the caller as given.
 */
#include "zevr/writer/header_region.h"

#include <algorithm>

#include "little_endian.h"

namespace zevr::writer {

using detail::appendFourCC;
using detail::appendU32;

std::array<std::uint8_t, layout::kMainHeaderSize> encodeMainHeader(const MainHeaderFields& fields) {
    std::array<std::uint8_t, layout::kMainHeaderSize> body{};
    const std::uint32_t words[] = {fields.microSecPerFrame,
                                   fields.maxBytesPerSec,
                                   fields.paddingGranularity,
                                   fields.flags,
                                   fields.totalFrames,
                                   fields.initialFrames,
                                   fields.streams,
                                   fields.suggestedBufferSize,
                                   fields.width,
                                   fields.height};
    // The ten words fill bytes 0 to 39 in the order of the array, so reordering it changes the
    // format.
    std::size_t offset = 0;
    for (std::uint32_t word : words) {
        detail::putU32(body, offset, word);
        offset += 4;
    }
    // dwReserved starts here. The body sits at file offset 32, so body[46] is byte 78 of the file.
    detail::putFourCC(body, 40, fields.signature);
    body[44] = fields.versionMajor;
    body[45] = fields.versionMinor;
    body[46] = fields.reservedByte78;
    body[47] = fields.reservedByte79;
    detail::putU32(body, 48, fields.prerollMs);
    detail::putU32(body, 52, fields.reservedWord3);
    return body;
}

// The last term is the "JUNK" header, which is written even when no filler follows it. Bodies of
// 56 and 40 bytes need 88 + 12 + 64 + 48 + 8 = 220.
std::uint64_t headerRegionNeed(std::uint64_t streamHeaderSize, std::uint64_t streamFormatSize) {
    return layout::kStreamListOffset + layout::kListHeaderSize + layout::chunkFootprint(streamHeaderSize) +
           layout::chunkFootprint(streamFormatSize) + layout::kChunkHeaderSize;
}

namespace {

void appendChunk(std::vector<std::uint8_t>& out, FourCC id, const std::vector<std::uint8_t>& body) {
    appendFourCC(out, id);
    appendU32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // The size field above leaves out this pad byte: a 5-byte body is recorded as 5 and takes 14
    // bytes with its header.
    if (body.size() % 2 != 0) out.push_back(0);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeHeaderRegion(const HeaderRegionFields& fields) {
    if (headerRegionNeed(fields.streamHeader.size(), fields.streamFormat.size()) > layout::kMoviListOffset) {
        return std::nullopt;
    }
    // A list's size counts its 4-byte type but not its id and size field. Bodies of 56 and 40
    // bytes give 4 + 64 + 48 = 116 here and 192 for "hdrl".
    const auto strlSize = static_cast<std::uint32_t>(4 + layout::chunkFootprint(fields.streamHeader.size()) +
                                                     layout::chunkFootprint(fields.streamFormat.size()));
    const std::uint32_t hdrlSize =
        4 + layout::kChunkHeaderSize + layout::kMainHeaderSize + layout::kChunkHeaderSize + strlSize;

    std::vector<std::uint8_t> region;
    region.reserve(layout::kHeaderRegionSize);
    appendFourCC(region, "RIFF");
    appendU32(region, fields.riffSize);
    appendFourCC(region, "AVI ");
    appendFourCC(region, "LIST");
    appendU32(region, hdrlSize);
    appendFourCC(region, "hdrl");
    appendFourCC(region, "avih");
    appendU32(region, layout::kMainHeaderSize);
    const auto mainHeader = encodeMainHeader(fields.main);
    region.insert(region.end(), mainHeader.begin(), mainHeader.end());
    appendFourCC(region, "LIST");
    appendU32(region, strlSize);
    appendFourCC(region, "strl");
    appendChunk(region, "strh", fields.streamHeader);
    appendChunk(region, "strf", fields.streamFormat);

    // The check at the top keeps this from going below zero. With bodies of 56 and 40 bytes the
    // region holds 212 so far, leaving 2036 - 212 - 8 = 1816.
    const auto junkSize = static_cast<std::uint32_t>(layout::kMoviListOffset - region.size() - 8);
    appendFourCC(region, "JUNK");
    appendU32(region, junkSize);
    region.resize(layout::kMoviListOffset, 0);

    appendFourCC(region, "LIST");
    appendU32(region, fields.moviSize);
    appendFourCC(region, "movi");
    return region;
}

std::vector<std::uint8_t> makeVideoStreamHeader(FourCC handler, std::uint32_t microSecPerFrame,
                                                std::uint32_t frameCount, std::uint32_t width,
                                                std::uint32_t height) {
    std::vector<std::uint8_t> body;
    appendFourCC(body, "vids");
    appendFourCC(body, handler);
    appendU32(body, 0);                 // dwFlags
    appendU32(body, 0);                 // wPriority, wLanguage
    appendU32(body, 0);                 // dwInitialFrames
    appendU32(body, microSecPerFrame);  // dwScale
    // 66666 microseconds per frame gives 1000000 / 66666, about 15 frames per second.
    appendU32(body, 1000000);           // dwRate: dwRate / dwScale frames per second
    appendU32(body, 0);                 // dwStart
    appendU32(body, frameCount);        // dwLength
    appendU32(body, 0);                 // dwSuggestedBufferSize
    appendU32(body, 0xFFFFFFFF);        // dwQuality: default
    appendU32(body, 0);                 // dwSampleSize
    // rcFrame holds signed 16-bit values, so 40000 is stored as 32767 instead of turning negative.
    const auto clampedWidth = static_cast<std::uint16_t>(std::min<std::uint32_t>(width, 0x7FFF));
    const auto clampedHeight = static_cast<std::uint16_t>(std::min<std::uint32_t>(height, 0x7FFF));
    appendU32(body, 0);                                                               // rcFrame left, top
    // 320 by 240 packs to 0x00F00140.
    appendU32(body, clampedWidth | static_cast<std::uint32_t>(clampedHeight) << 16);  // right, bottom
    return body;
}

std::vector<std::uint8_t> makeBitmapInfoHeader(FourCC compression, std::uint32_t width,
                                               std::uint32_t height) {
    std::vector<std::uint8_t> body;
    appendU32(body, 40);
    appendU32(body, width);
    appendU32(body, height);
    appendU32(body, 1 | 24u << 16);  // biPlanes 1, biBitCount 24
    appendFourCC(body, compression);
    // The size of an uncompressed 24-bit frame, whatever the compression: 320 by 240 gives 230400.
    appendU32(body, width * height * 3);  // biSizeImage
    appendU32(body, 0);
    appendU32(body, 0);
    appendU32(body, 0);
    appendU32(body, 0);
    return body;
}

}  // namespace zevr::writer
