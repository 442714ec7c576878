/*
 * Checks the parts a contact sheet is made of: the clock texts of its labels, the parsing of its
 * grid, the placing and times of its tiles, and the font that draws the labels. The tests work on
 * plain values and small pictures, with no recording involved. Most expected values sit at a
 * limit, where rounding, overflow or clipping would show.
 */
#include "sheet_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "clock_text.h"
#include "digit_font.h"

namespace zevr::render {
namespace {

TEST(ClockText, HoursMinutesSecondsTruncated) {
    struct Case {
        std::uint32_t ms;
        const char* text;
    };
    // The largest 32-bit time is 1193 hours and 167,295 ms more, which is 2 minutes 47 seconds;
    // the hours are neither padded nor wrapped at a day.
    const Case cases[] = {
        {0, "0:00:00"},      {999, "0:00:00"},       {12'000, "0:00:12"},    {59'999, "0:00:59"},
        {60'000, "0:01:00"}, {3'599'999, "0:59:59"}, {3'600'000, "1:00:00"}, {4'294'967'295u, "1193:02:47"}};
    for (const Case& c : cases) {
        EXPECT_EQ(clockText(c.ms), c.text) << c.ms;
    }
}

TEST(ClockText, TenthsForTheSheetsLabels) {
    struct Case {
        std::uint32_t ms;
        const char* text;
    };
    // Tenths are cut, not rounded: rounding 3,599,950 ms would carry through to 1:00:00.0.
    const Case cases[] = {{0, "0:00:00.0"},
                          {99, "0:00:00.0"},
                          {900, "0:00:00.9"},
                          {999, "0:00:00.9"},
                          {1'066, "0:00:01.0"},
                          {3'599'950, "0:59:59.9"},
                          {4'294'967'295u, "1193:02:47.2"}};
    for (const Case& c : cases) {
        EXPECT_EQ(clockTextTenths(c.ms), c.text) << c.ms;
    }
    // The label text needs a point, which clockText does not use. A character without a glyph
    // would leave this picture without a single 255.
    RgbPicture point(kGlyphWidth, kGlyphHeight);
    drawText(point, 0, 0, ".", 1, Rgb{255, 255, 255});
    EXPECT_NE(std::count(point.pixels.begin(), point.pixels.end(), 255), 0) << "the point has a glyph";
}

TEST(TileGrid, ParsesColumnsByRows) {
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> grid;
    };
    // A lower-case x must part two numbers. 20 is accepted and 21 refused; zero, a sign, leading
    // zeros as in "004" and trailing text are refused as well.
    const Case cases[] = {
        {"4x3", std::pair{4, 3}}, {"1x1", std::pair{1, 1}}, {"20x20", std::pair{20, 20}},
        {"0x3", std::nullopt},    {"21x1", std::nullopt},   {"4X3", std::nullopt},
        {"4x", std::nullopt},     {"x3", std::nullopt},     {"4x3x2", std::nullopt},
        {"-4x3", std::nullopt},   {"004x3", std::nullopt},  {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto grid = parseTileGrid(c.text);
        // Stops on a mismatch, so c.grid holds a value wherever it is read below.
        ASSERT_EQ(grid.has_value(), c.grid.has_value()) << c.text;
        if (grid) {
            EXPECT_EQ(grid->columns, c.grid->first) << c.text;
            EXPECT_EQ(grid->rows, c.grid->second) << c.text;
        }
    }
}

TEST(SheetLayout, TilesKeepThePictureAspect) {
    // A tile 160 wide from a 320x240 picture is 160 * 240 / 320 = 120 high. Tile 11 of a grid 4
    // wide lies in column 11 % 4 = 3 and row 11 / 4 = 2, both counted from 0.
    const SheetLayout layout = sheetLayout(4, 3, 320, 240);
    EXPECT_EQ(layout.tileWidth, kTileWidth);
    EXPECT_EQ(layout.tileHeight, 120);
    EXPECT_EQ(layout.width, kSheetMargin + 4 * (kTileWidth + kSheetMargin));
    EXPECT_EQ(layout.height, kSheetMargin + 3 * (120 + kLabelHeight + kSheetMargin));
    // The last tile's corner, in reading order.
    EXPECT_EQ(layout.tileX(11), kSheetMargin + 3 * (kTileWidth + kSheetMargin));
    EXPECT_EQ(layout.tileY(11), kSheetMargin + 2 * (120 + kLabelHeight + kSheetMargin));
    EXPECT_EQ(sheetLayout(1, 1, 176, 144).tileHeight, 131) << "160 * 144 / 176 = 130.9, rounded";
    EXPECT_EQ(sheetLayout(1, 1, 4000, 1).tileHeight, 1) << "never less than a row";
}

TEST(SheetLayout, TimesEvenlySpacedFromTheStart) {
    // Tile i shows duration * i / count, cut to whole milliseconds, so the last tile comes one
    // step before the end: 3960 * 3 / 4 = 2970.
    EXPECT_EQ(tileTimes(3960, 4), (std::vector<std::uint32_t>{0, 990, 1980, 2970}));
    EXPECT_EQ(tileTimes(10, 3), (std::vector<std::uint32_t>{0, 3, 6}));
    EXPECT_EQ(tileTimes(0, 2), (std::vector<std::uint32_t>{0, 0}));
    // The product 0xFFFFFFFF * 399 does not fit in 32 bits, so it must be formed in 64 before the
    // division.
    const auto last = tileTimes(0xFFFFFFFFu, 400).back();
    EXPECT_EQ(last, static_cast<std::uint32_t>(0xFFFFFFFFull * 399 / 400)) << "no overflow";
}

TEST(DigitFont, DrawsTheGlyphCellsAtScaleAndClipsAtTheEdge) {
    RgbPicture picture(20, 20);
    drawText(picture, 0, 0, "1", 2, Rgb{255, 255, 255});
    // Looks at the red byte of the pixel, three bytes being stored for each.
    auto lit = [&](int x, int y) { return picture.row(y)[x * 3] == 255; };
    // "1": the top row lights only its middle cell (column 2), at 2x2 pixels.
    EXPECT_FALSE(lit(3, 0));
    EXPECT_TRUE(lit(4, 0));
    EXPECT_TRUE(lit(5, 1));
    EXPECT_FALSE(lit(6, 0));
    // The bottom row (row 6) lights columns 1 to 3.
    EXPECT_TRUE(lit(2, 12));
    EXPECT_TRUE(lit(7, 13));
    EXPECT_FALSE(lit(8, 13));
    EXPECT_FALSE(lit(0, 14)) << "nothing below the glyph";
    // One column is taken off the last character's advance, before scaling, so no gap trails the
    // text.
    EXPECT_EQ(textWidth("0:00:12", 2), (7 * kGlyphAdvance - 1) * 2);
    // Partly outside: drawn where it falls inside, no write past the edge.
    RgbPicture small(3, 3);
    // Starting at -2, -2 moves the glyph's cell in column 2, row 2 to pixel 0, 0; the cells before
    // it fall outside and are skipped.
    drawText(small, -2, -2, "3", 1, Rgb{9, 9, 9});
    EXPECT_EQ(small.pixels.size(), 27u);
    EXPECT_EQ(small.row(0)[0], 9) << "glyph 3, row 2, column 2 is lit";
    EXPECT_EQ(small.row(0)[3], 0) << "glyph 3, row 2, column 3 is not";
}

}  // namespace
}  // namespace zevr::render
