// Where the tiles of a contact sheet go: COLS x ROWS tiles of one size, in
// reading order, each with a strip below it for its time, with a margin
// around and between them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zevr::render {

inline constexpr int kTileWidth = 160;
inline constexpr int kSheetMargin = 8;
inline constexpr int kLabelScale = 2;
inline constexpr int kLabelHeight = 22;  // a line of glyphs at kLabelScale, with room above and below

struct SheetLayout {
    int columns = 0;
    int rows = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    int width = 0;
    int height = 0;

    int tileX(int tile) const noexcept { return kSheetMargin + tile % columns * (tileWidth + kSheetMargin); }
    int tileY(int tile) const noexcept {
        return kSheetMargin + tile / columns * (tileHeight + kLabelHeight + kSheetMargin);
    }
};

// Tiles kTileWidth wide with the picture's aspect (at least one row).
SheetLayout sheetLayout(int columns, int rows, int pictureWidth, int pictureHeight);

// `count` times evenly spaced across [0, duration): duration * i / count.
std::vector<std::uint32_t> tileTimes(std::uint32_t duration, int count);

}  // namespace zevr::render

namespace zevr::render {

struct TileGrid {
    int columns = 4;
    int rows = 3;
};
inline constexpr int kMaxTilesPerSide = 20;

// "COLSxROWS", each 1 to kMaxTilesPerSide; empty for anything else.
std::optional<TileGrid> parseTileGrid(std::string_view text);

}  // namespace zevr::render
