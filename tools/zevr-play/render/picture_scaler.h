// A picture scaled to another size with libswscale's bicubic filter, the
// default of ffmpeg's scale filter.
#pragma once

#include <optional>

#include "rgb_picture.h"

namespace zevr::render {

std::optional<RgbPicture> scalePicture(const RgbPicture& picture, int width, int height);

}  // namespace zevr::render
