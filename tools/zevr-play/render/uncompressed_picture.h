// An uncompressed frame (BI_RGB) made into an RGB picture: 24-bit blue,
// green, red or 32-bit blue, green, red, unused pixels, each row padded to
// four bytes, bottom row first unless the height is negative.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "rgb_picture.h"

namespace zevr::render {

// The largest side accepted, so that no size computation can overflow.
inline constexpr std::int32_t kMaxPictureSide = 16384;

// The picture, or why the bytes do not make one.
std::variant<RgbPicture, std::string> uncompressedPicture(std::span<const std::uint8_t> frame,
                                                          std::int32_t width, std::int32_t height,
                                                          std::uint16_t bitCount);

}  // namespace zevr::render
