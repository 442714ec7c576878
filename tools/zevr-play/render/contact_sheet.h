// --thumbnails: a contact sheet of the recording. Each tile is reached by
// the module's Seek to its time, evenly spaced across the stream's
// Duration, and is the picture of the key frame that the seek lands on,
// scaled to the tile size, with its time written under it. The playing
// stops once every tile has had its frame.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame_renderer.h"
#include "player.h"
#include "sheet_layout.h"

namespace zevr::render {

class ContactSheet final : public player::PlayerObserver, public player::PlayControl, public PictureSink {
public:
    ContactSheet(TileGrid grid, std::function<void(const DecodeError&)> onError)
        : grid_(grid), onError_(std::move(onError)) {}

    // PlayerObserver: the duration and picture size, and which frames came.
    bool wantsPackets() const override { return true; }
    void streamHeader(const player::Header& header) override;
    void seekRefused(rma::UINT32 time, rma::PN_RESULT status) override;
    void frame(const player::FrameView& frame) override;

    // PlayControl: a seek to each tile's time, one frame after each.
    Next afterSeeks() override;
    Next afterPacket() override;
    Next afterStreamDone() override;

    // PictureSink: the first picture after a tile's seek is its picture.
    void picture(const DecodedPicture& picture) override;
    void decodeError(const DecodeError& error) override { onError_(error); }

    // The sheet as it stands; tiles that got no picture stay empty.
    RgbPicture compose() const;
    std::size_t tilesWithPictures() const;
    const SheetLayout& layout() const noexcept { return layout_; }

private:
    struct Tile {
        std::uint32_t time = 0;  // the key frame's, once it came; the requested one before
        std::optional<RgbPicture> picture;
    };
    Next nextTile();

    TileGrid grid_;
    std::function<void(const DecodeError&)> onError_;
    SheetLayout layout_ = sheetLayout(grid_.columns, grid_.rows, 0, 0);
    std::vector<Tile> tiles_;
    std::size_t current_ = 0;  // the tile whose frame is awaited
    bool started_ = false;     // the first tile's seek is made
    bool frameCame_ = false;   // a frame came since the current tile's seek
    bool seekRefused_ = false;
};

}  // namespace zevr::render
