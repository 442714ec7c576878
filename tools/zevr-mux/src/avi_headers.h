#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bytes.h"
#include "result.h"

namespace zevr::mux {

// The "avih" body.
struct AviMainHeader {
    std::uint32_t microSecPerFrame = 0;
    std::uint32_t maxBytesPerSec = 0;
    std::uint32_t flags = 0;
    std::uint32_t totalFrames = 0;
    std::uint32_t streams = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The "strh" body.
struct AviStreamHeader {
    FourCC type;
    FourCC handler;
    std::uint32_t scale = 0;
    std::uint32_t rate = 0;
    std::uint32_t length = 0;
};

struct StreamEntry {
    AviStreamHeader header;
    std::vector<std::uint8_t> rawHeader;   // "strh" body as found
    std::vector<std::uint8_t> format;      // "strf" body as found
    std::vector<std::uint8_t> superIndex;  // "indx" body, empty without one

    bool isVideo() const { return header.type == FourCC("vids"); }
};

struct HeaderList {
    AviMainHeader main;
    std::vector<StreamEntry> streams;
};

std::optional<AviMainHeader> decodeMainHeader(Bytes body);
std::optional<AviStreamHeader> decodeStreamHeader(Bytes body);
// Picture size from a BITMAPINFOHEADER; heights of top-down pictures are negative.
std::optional<std::pair<std::uint32_t, std::uint32_t>> decodePictureSize(Bytes bitmapInfo);

// The body of the "hdrl" list, list type included.
Result<HeaderList> decodeHeaderList(Bytes list);

}  // namespace zevr::mux
