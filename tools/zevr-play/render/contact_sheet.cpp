/*
 * Fills a grid of tiles by steering the playing and catching the pictures that come of it.
 * streamHeader lays out the grid and sets the requested times; afterSeeks, afterPacket and
 * afterStreamDone then decide between reading on and seeking to the next tile, using flags set by
 * frame and seekRefused. A picture goes to whichever tile current_ names, so it has to arrive
 * before nextTile moves on. compose only reads what has been stored so far.
 */
#include "contact_sheet.h"

#include "clock_text.h"
#include "digit_font.h"
#include "picture_scaler.h"

namespace zevr::render {

namespace {

// An item with the right name but another kind is passed over and the search goes on. streamHeader
// turns a missing value into 0.
std::optional<rma::UINT32> property(const player::Header& header, const char* name) {
    for (const auto& item : header.properties) {
        if (item.name == name && item.kind == player::PooledValues::Kind::ULONG32) {
            return item.value;
        }
    }
    return std::nullopt;
}

constexpr Rgb kBackground{24, 24, 24};
constexpr Rgb kEmptyTile{0, 0, 0};
constexpr Rgb kText{235, 235, 235};

// Does no clipping of its own: the rectangle has to lie inside the picture.
void fill(RgbPicture& picture, int x, int y, int width, int height, Rgb colour) {
    for (int row = y; row < y + height; ++row) {
        std::uint8_t* pixel = picture.row(row) + static_cast<std::size_t>(x) * 3;
        for (int column = 0; column < width; ++column, pixel += 3) {
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
        }
    }
}

}  // namespace

void ContactSheet::streamHeader(const player::Header& header) {
    const rma::UINT32 width = property(header, "Width").value_or(0);
    const rma::UINT32 height = property(header, "Height").value_or(0);
    // The sizes come from the stream as unsigned 32-bit numbers; the limit keeps the casts to int
    // in range. If either is unusable, both are passed as 0.
    const bool sensible = width > 0 && height > 0 && width <= 65536 && height <= 65536;
    layout_ = sheetLayout(grid_.columns, grid_.rows, sensible ? static_cast<int>(width) : 0,
                          sensible ? static_cast<int>(height) : 0);
    tiles_.clear();
    for (std::uint32_t time :
         tileTimes(property(header, "Duration").value_or(0), grid_.columns * grid_.rows)) {
        tiles_.push_back(Tile{time, std::nullopt});
    }
}

void ContactSheet::seekRefused(rma::UINT32 /*time*/, rma::PN_RESULT /*status*/) {
    seekRefused_ = true;
}

void ContactSheet::frame(const player::FrameView& /*frame*/) {
    frameCame_ = true;
}

player::PlayControl::Next ContactSheet::nextTile() {
    // The first call must not advance, or tile 0 would be skipped. The flags are cleared before
    // the seek so that they tell only of the new tile.
    if (started_) {
        ++current_;
    }
    started_ = true;
    frameCame_ = false;
    seekRefused_ = false;
    if (current_ >= tiles_.size()) {
        return stopPlaying();
    }
    return seekTo(tiles_[current_].time);
}

// Also begins the run: the first call finds started_ false and seeks to tile 0.
player::PlayControl::Next ContactSheet::afterSeeks() {
    // A refused seek leaves its tile empty.
    if (!started_ || seekRefused_) {
        return nextTile();
    }
    return nextPacket();
}

player::PlayControl::Next ContactSheet::afterPacket() {
    return frameCame_ ? nextTile() : nextPacket();
}

// A stream that ends costs at most the current tile; the later ones still get their seeks.
player::PlayControl::Next ContactSheet::afterStreamDone() {
    return nextTile();
}

void ContactSheet::picture(const DecodedPicture& picture) {
    // The first picture wins, and one that comes after the last tile, when current_ equals the
    // tile count, must not index the vector.
    if (current_ >= tiles_.size() || tiles_[current_].picture) {
        return;
    }
    tiles_[current_].picture = scalePicture(picture.picture, layout_.tileWidth, layout_.tileHeight);
    tiles_[current_].time = picture.time;
}

std::size_t ContactSheet::tilesWithPictures() const {
    std::size_t count = 0;
    for (const Tile& tile : tiles_) {
        count += tile.picture ? 1 : 0;
    }
    return count;
}

RgbPicture ContactSheet::compose() const {
    RgbPicture sheet(layout_.width, layout_.height);
    fill(sheet, 0, 0, sheet.width, sheet.height, kBackground);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int x = layout_.tileX(static_cast<int>(i));
        const int y = layout_.tileY(static_cast<int>(i));
        const Tile& tile = tiles_[i];
        if (tile.picture) {
            for (int row = 0; row < layout_.tileHeight; ++row) {
                // Copies a whole stride in bytes, which stays within the tile because the picture
                // was scaled to the tile's width.
                std::copy_n(tile.picture->row(row), tile.picture->stride(),
                            sheet.row(y + row) + static_cast<std::size_t>(x) * 3);
            }
        } else {
            fill(sheet, x, y, layout_.tileWidth, layout_.tileHeight, kEmptyTile);
        }
        const std::string label = clockTextTenths(tile.time);
        const int textX = x + (layout_.tileWidth - textWidth(label, kLabelScale)) / 2;
        const int textY = y + layout_.tileHeight + (kLabelHeight - kGlyphHeight * kLabelScale) / 2;
        drawText(sheet, textX, textY, label, kLabelScale, kText);
    }
    return sheet;
}

}  // namespace zevr::render
