// --decode: every decoded picture written into a folder as
// "frame-000123.png", numbered as the frames are. One PNG encoder makes
// the files on threads of its own while the next frames are decoded; the
// files are written in frame order, each whole or not at all.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame_renderer.h"
#include "png_encoder.h"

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

    // Throws std::runtime_error, naming the file and the system's reason,
    // when a file cannot be written.
    void picture(const DecodedPicture& picture) override;
    void decodeError(const DecodeError& error) override { onError_(error); }
    // Writes the files still being made; why not, when one cannot be.
    std::optional<std::string> finish();

    std::size_t written() const noexcept { return written_; }

private:
    std::string folder_;
    std::function<void(const DecodeError&)> onError_;
    std::optional<std::string> write(const std::vector<PngEncoder::Encoded>& files);

    std::size_t written_ = 0;
    PngEncoder encoder_{0};
};

}  // namespace zevr::render
