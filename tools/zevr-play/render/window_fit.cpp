#include "window_fit.h"

#include <algorithm>
#include <cstdint>

namespace zevr::render {

WindowSize fitWithin(int width, int height, int screenWidth, int screenHeight) {
    if (width <= 0 || height <= 0 || screenWidth <= 0 || screenHeight <= 0 ||
        (width <= screenWidth && height <= screenHeight)) {
        return {width, height};
    }
    // The side that hits the screen's edge first sets the scale; the other
    // follows, rounded, and never below one pixel.
    const std::int64_t w = width;
    const std::int64_t h = height;
    if (w * screenHeight >= h * screenWidth) {
        return {screenWidth,
                static_cast<int>(std::max<std::int64_t>(1, (h * screenWidth * 2 + w) / (2 * w)))};
    }
    return {static_cast<int>(std::max<std::int64_t>(1, (w * screenHeight * 2 + h) / (2 * h))), screenHeight};
}

}  // namespace zevr::render
