// The video stream's format as the recording's header region states it: the
// BITMAPINFOHEADER in the "strf" chunk of the "strl" list that follows the
// main AVI header, and the codec's own bytes behind it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoders/layout.h"

namespace zevr::render {

struct StreamFormat {
    std::array<std::uint8_t, 4> compression{};  // biCompression, in file order
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: the rows of an uncompressed picture run top-down
    std::uint16_t bitCount = 0;
    std::vector<std::uint8_t> extraData;  // "strf" bytes after the 40-byte header
};

// Where the header region holds the "strl" list.
inline constexpr std::size_t kStreamListOffset = layout::kStreamHeaderOffset;
inline constexpr std::size_t kHeaderRegionSize = layout::kFirstFrameOffset;

// The format from the first bytes of a recording (up to the header region's
// 2048); empty when they hold no "strl" list with a "strf" chunk of at
// least 40 bytes.
std::optional<StreamFormat> readStreamFormat(std::span<const std::uint8_t> headerRegion);

}  // namespace zevr::render
