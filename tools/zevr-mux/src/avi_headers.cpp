/*
 * Decodes the header list of an AVI file into a HeaderList. decodeHeaderList() walks the chunks in
 * order, takes the main header and passes each "strl" list to decodeStreamList(), which fills one
 * StreamEntry. Chunks of other kinds are skipped, while a malformed chunk or a missing required
 * header ends the decoding with a message.
 */
#include "avi_headers.h"

#include <string>

#include "riff_chunk.h"

namespace zevr::mux {

std::optional<AviMainHeader> decodeMainHeader(Bytes body) {
    // The last field read ends at byte 40, so this check is what lets the reads below be
    // dereferenced untested.
    if (body.size() < 40) return std::nullopt;
    AviMainHeader header;
    header.microSecPerFrame = *u32At(body, 0);
    header.maxBytesPerSec = *u32At(body, 4);
    header.flags = *u32At(body, 12);
    header.totalFrames = *u32At(body, 16);
    header.streams = *u32At(body, 24);
    header.width = *u32At(body, 32);
    header.height = *u32At(body, 36);
    return header;
}

std::optional<AviStreamHeader> decodeStreamHeader(Bytes body) {
    if (body.size() < 48) return std::nullopt;
    AviStreamHeader header;
    header.type = *fourCCAt(body, 0);
    header.handler = *fourCCAt(body, 4);
    header.scale = *u32At(body, 20);
    header.rate = *u32At(body, 24);
    header.length = *u32At(body, 32);
    return header;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> decodePictureSize(Bytes bitmapInfo) {
    const auto width = u32At(bitmapInfo, 4);
    const auto height = u32At(bitmapInfo, 8);
    if (!width || !height) return std::nullopt;
    const auto signedHeight = static_cast<std::int32_t>(*height);
    // Negation happens in 64 bits because the lowest 32-bit value has no positive counterpart
    // there. A stored -1080 gives 1080, and 0x80000000 gives 2147483648.
    const std::uint32_t magnitude =
        signedHeight < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(signedHeight)) : *height;
    return std::pair{*width, magnitude};
}

namespace {

// If a chunk kind repeats, the last one wins. Only "strh" is required; format and superIndex stay
// empty when their chunks are absent.
Result<StreamEntry> decodeStreamList(Bytes list, std::size_t streamNumber) {
    const std::string name = "stream " + std::to_string(streamNumber);
    StreamEntry entry;
    bool haveHeader = false;
    // Starts at 4 to step over the list type that opens the body.
    for (std::size_t offset = 4; offset < list.size();) {
        const auto chunk = chunkAt(list, offset);
        if (!chunk) return Failure{"the header list of " + name + " is malformed"};
        const Bytes body = chunk->body(list);
        if (chunk->id == FourCC("strh")) {
            const auto header = decodeStreamHeader(body);
            if (!header)
                return Failure{name + " has a stream header of only " + std::to_string(body.size()) +
                               " bytes"};
            entry.header = *header;
            // The bytes are copied, so the entry does not depend on the list buffer, and fields
            // that AviStreamHeader leaves out are kept.
            entry.rawHeader.assign(body.begin(), body.end());
            haveHeader = true;
        } else if (chunk->id == FourCC("strf")) {
            entry.format.assign(body.begin(), body.end());
        } else if (chunk->id == FourCC("indx")) {
            entry.superIndex.assign(body.begin(), body.end());
        }
        offset = chunk->next;
    }
    if (!haveHeader) return Failure{name + " has no stream header"};
    return entry;
}

}  // namespace

Result<HeaderList> decodeHeaderList(Bytes list) {
    HeaderList headers;
    bool haveMain = false;
    for (std::size_t offset = 4; offset < list.size();) {
        const auto chunk = chunkAt(list, offset);
        if (!chunk) return Failure{"the header list is malformed at its byte " + std::to_string(offset)};
        if (chunk->id == FourCC("avih")) {
            const auto main = decodeMainHeader(chunk->body(list));
            if (!main)
                return Failure{"the main AVI header is only " + std::to_string(chunk->size) + " bytes"};
            headers.main = *main;
            haveMain = true;
        } else if (isList(*chunk) && listTypeOf(list, *chunk) == FourCC("strl")) {
            // The number of streams stored so far is this stream's zero-based number in messages.
            auto stream = decodeStreamList(chunk->body(list), headers.streams.size());
            if (!stream) return Failure{stream.error()};
            headers.streams.push_back(std::move(*stream));
        }
        offset = chunk->next;
    }
    // An empty stream list is accepted here, and the count in the main header is not compared with
    // the streams found.
    if (!haveMain) return Failure{"the header list has no main AVI header"};
    return headers;
}

}  // namespace zevr::mux
