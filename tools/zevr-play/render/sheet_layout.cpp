/*
 * Works out a contact sheet's geometry, the moments its tiles show and the grid a user typed. All
 * of it is integer arithmetic on the arguments, with no state kept.
 */
#include "sheet_layout.h"

namespace zevr::render {

SheetLayout sheetLayout(int columns, int rows, int pictureWidth, int pictureHeight) {
    SheetLayout layout;
    layout.columns = columns;
    layout.rows = rows;
    layout.tileWidth = kTileWidth;
    if (pictureWidth > 0 && pictureHeight > 0) {
        // Rounded to the nearest row.
        const long long scaled = (2LL * kTileWidth * pictureHeight + pictureWidth) / (2LL * pictureWidth);
        layout.tileHeight = static_cast<int>(scaled < 1                ? 1
                                             : scaled > 4 * kTileWidth ? 4 * kTileWidth
                                                                       : scaled);
    } else {
        layout.tileHeight = kTileWidth * 3 / 4;
    }
    // One margin leads and one follows each tile: 4 x 3 tiles of 160 x 120 make 8 + 4 * 168 = 680
    // by 8 + 3 * 150 = 458.
    layout.width = kSheetMargin + columns * (layout.tileWidth + kSheetMargin);
    layout.height = kSheetMargin + rows * (layout.tileHeight + kLabelHeight + kSheetMargin);
    return layout;
}

std::vector<std::uint32_t> tileTimes(std::uint32_t duration, int count) {
    std::vector<std::uint32_t> times;
    for (int i = 0; i < count; ++i) {
        // Multiplied in 64 bits, as duration * i can pass 32. A duration of 20000 with 12 tiles
        // gives 0, 1666, 3333 and so on up to 18333, short of the end.
        times.push_back(static_cast<std::uint32_t>(std::uint64_t{duration} * static_cast<std::uint64_t>(i) /
                                                   static_cast<std::uint64_t>(count)));
    }
    return times;
}

}  // namespace zevr::render

namespace zevr::render {

std::optional<TileGrid> parseTileGrid(std::string_view text) {
    auto number = [](std::string_view digits) -> std::optional<int> {
        // Two digits at most keep value below 100, so it cannot overflow; "04" passes as 4, "004"
        // does not.
        if (digits.empty() || digits.size() > 2) {
            return std::nullopt;
        }
        int value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > kMaxTilesPerSide) {
            return std::nullopt;
        }
        return value;
    };
    // Splits at the first x, so in "4x3x2" the second part is "3x2" and fails as a number.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<int> columns = number(text.substr(0, x));
    const std::optional<int> rows = number(text.substr(x + 1));
    if (!columns || !rows) {
        return std::nullopt;
    }
    return TileGrid{*columns, *rows};
}

}  // namespace zevr::render
