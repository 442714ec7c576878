// Times written into pictures: a small bitmap font of the digits, the
// colon and the point, each glyph 5 by 7 cells, drawn at a whole-number scale.
#pragma once

#include <cstdint>
#include <string_view>

#include "rgb_picture.h"

namespace zevr::render {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = kGlyphWidth + 1;  // one blank column between glyphs

// The width in pixels that `text` takes at `scale`.
int textWidth(std::string_view text, int scale);

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Draws `text` with its top left corner at (x, y); characters without a
// glyph leave a gap, and what falls outside the picture is cut off.
void drawText(RgbPicture& picture, int x, int y, std::string_view text, int scale, Rgb colour);

}  // namespace zevr::render
