// RGB pictures written as PNG files with libavcodec's PNG encoder.
#pragma once

#include <optional>
#include <string>

#include "rgb_picture.h"

namespace zevr::render {

// Empty when written; else why not.
std::optional<std::string> writePng(const std::string& path, const RgbPicture& picture);

}  // namespace zevr::render
