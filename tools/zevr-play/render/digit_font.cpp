/*
 * Draws text by looking up a bit pattern for each character and painting a block of scale by scale
 * pixels for each set bit. Only set bits are painted, so the background shows through the rest.
 * textWidth and drawText share the same advance, which is what keeps text centred by the one in
 * place when drawn by the other.
 */
#include "digit_font.h"

#include <array>

namespace zevr::render {

namespace {

// One row a byte, the leftmost cell in bit 4.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

constexpr Glyph kDigits[10] = {
    {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110},  // 0
    {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110},  // 1
    {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111},  // 2
    {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110},  // 3
    {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010},  // 4
    {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110},  // 5
    {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110},  // 6
    {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000},  // 7
    {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110},  // 8
    {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100},  // 9
};
constexpr Glyph kColon = {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000};
constexpr Glyph kPoint = {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100};

// Null means that the character has no glyph, which drawText turns into a gap.
const Glyph* glyphFor(char c) {
    if (c >= '0' && c <= '9') {
        return &kDigits[c - '0'];
    }
    if (c == '.') {
        return &kPoint;
    }
    return c == ':' ? &kColon : nullptr;
}

}  // namespace

int textWidth(std::string_view text, int scale) {
    if (text.empty()) {
        return 0;
    }
    // The blank column after the last glyph is not counted: "0:01:05" at scale 2 takes (7 * 6 - 1)
    // * 2 = 82 pixels.
    return (static_cast<int>(text.size()) * kGlyphAdvance - 1) * scale;
}

void drawText(RgbPicture& picture, int x, int y, std::string_view text, int scale, Rgb colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = glyphFor(text[i]);
        if (glyph == nullptr) {
            continue;
        }
        // Computed from the index and not from a running position, so a skipped character still
        // takes up its width.
        const int left = x + static_cast<int>(i) * kGlyphAdvance * scale;
        for (int row = 0; row < kGlyphHeight * scale; ++row) {
            const int py = y + row;
            // Clipping is done for each row and pixel, before any address is formed, so the text
            // may start at negative coordinates.
            if (py < 0 || py >= picture.height) {
                continue;
            }
            const std::uint8_t bits = (*glyph)[static_cast<std::size_t>(row / scale)];
            for (int column = 0; column < kGlyphWidth * scale; ++column) {
                const int px = left + column;
                // Each cell covers `scale` columns: at scale 2, columns 0 and 1 test bit 4 (0x10),
                // and columns 8 and 9 test bit 0 (0x01).
                if (px < 0 || px >= picture.width || (bits & (0x10 >> (column / scale))) == 0) {
                    continue;
                }
                std::uint8_t* pixel = picture.row(py) + static_cast<std::size_t>(px) * 3;
                pixel[0] = colour.red;
                pixel[1] = colour.green;
                pixel[2] = colour.blue;
            }
        }
    }
}

}  // namespace zevr::render
