// --decode: every decoded picture written into a folder as
// "frame-000123.png", numbered as the frames are.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame_renderer.h"

namespace zevr::render {

std::string pictureFileName(std::uint32_t number);
// Whether `name` is one that pictureFileName gives: "frame-", six or more
// digits, ".png".
bool isPictureFileName(std::string_view name);

struct PictureFileNames {
    std::vector<std::string> names;  // sorted
    std::string error;               // the folder could not be read
};
// The picture files that a folder holds already.
PictureFileNames pictureFilesIn(const std::string& folder);

class PictureFiles final : public PictureSink {
public:
    PictureFiles(std::string folder, std::function<void(const DecodeError&)> onError)
        : folder_(std::move(folder)), onError_(std::move(onError)) {}

    // Throws std::runtime_error when a file cannot be written.
    void picture(const DecodedPicture& picture) override;
    void decodeError(const DecodeError& error) override { onError_(error); }

    std::size_t written() const noexcept { return written_; }

private:
    std::string folder_;
    std::function<void(const DecodeError&)> onError_;
    std::size_t written_ = 0;
};

}  // namespace zevr::render
