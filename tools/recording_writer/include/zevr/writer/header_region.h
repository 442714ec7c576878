#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "zevr/writer/four_cc.h"
#include "zevr/writer/layout.h"

namespace zevr::writer {

// The 56-byte "avih" body, with the recording's own use of dwReserved.
struct MainHeaderFields {
    std::uint32_t microSecPerFrame = 66666;
    std::uint32_t maxBytesPerSec = 0;
    std::uint32_t paddingGranularity = 0;
    std::uint32_t flags = layout::kHasIndexFlag;
    std::uint32_t totalFrames = 0;
    std::uint32_t initialFrames = 0;
    std::uint32_t streams = 1;
    std::uint32_t suggestedBufferSize = 0;
    std::uint32_t width = 320;
    std::uint32_t height = 240;
    FourCC signature = "ZVR ";
    std::uint8_t versionMajor = 1;
    std::uint8_t versionMinor = 0;
    std::uint8_t reservedByte78 = 0;
    std::uint8_t reservedByte79 = 0;
    std::uint32_t prerollMs = 0;
    std::uint32_t reservedWord3 = 0;
};

std::array<std::uint8_t, layout::kMainHeaderSize> encodeMainHeader(const MainHeaderFields& fields);

struct HeaderRegionFields {
    MainHeaderFields main;
    std::vector<std::uint8_t> streamHeader;  // "strh" body
    std::vector<std::uint8_t> streamFormat;  // "strf" body
    std::uint32_t riffSize = 0;
    std::uint32_t moviSize = 4;
};

// Bytes from the file start to the end of the "JUNK" chunk header that the
// header list needs; it fits when this is at most 2036.
std::uint64_t headerRegionNeed(std::uint64_t streamHeaderSize, std::uint64_t streamFormatSize);

// The first 2048 bytes of a recording: RIFF header, "hdrl" list, "JUNK"
// filler and the "movi" list header. Empty when the stream chunks do not fit.
std::optional<std::vector<std::uint8_t>> encodeHeaderRegion(const HeaderRegionFields& fields);

// A "vids" stream header with the counts filled in.
std::vector<std::uint8_t> makeVideoStreamHeader(FourCC handler, std::uint32_t microSecPerFrame,
                                                std::uint32_t frameCount, std::uint32_t width,
                                                std::uint32_t height);
// A 40-byte BITMAPINFOHEADER.
std::vector<std::uint8_t> makeBitmapInfoHeader(FourCC compression, std::uint32_t width, std::uint32_t height);

}  // namespace zevr::writer
