// --extract: every reassembled frame written into a folder as a file that a
// person can open: "frame-000123.jpg" when it starts with a JPEG
// start-of-image marker, else "frame-000123.bin".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "player_observer.h"

namespace zevr::player {

// The file name for frame `number` with these bytes.
std::string extractedName(rma::UINT32 number, std::span<const std::uint8_t> bytes);
// Whether `name` is one that extractedName gives: "frame-", six or more
// digits, ".jpg" or ".bin".
bool isExtractedName(std::string_view name);

struct FrameFiles {
    std::vector<std::string> names;  // sorted
    std::string error;               // the folder could not be read
};

// The frame files that a folder already holds, so that the frames of two
// recordings never end up side by side.
FrameFiles frameFilesIn(const std::string& folder);

class FrameExtractor final : public player::PlayerObserver {
public:
    explicit FrameExtractor(std::string folder) : folder_(std::move(folder)) {}

    // Throws std::runtime_error, naming the file and the system's reason,
    // when the file cannot be written; what was written of it is removed.
    void frame(const player::FrameView& frame) override;

    std::size_t written() const noexcept { return written_; }

private:
    std::string folder_;
    std::size_t written_ = 0;
};

}  // namespace zevr::player
