// A picture as rows of packed 8-bit red, green and blue, top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zevr::render {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3 bytes

    RgbPicture() = default;
    RgbPicture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3) {}

    std::size_t stride() const noexcept { return static_cast<std::size_t>(width) * 3; }
    std::uint8_t* row(int y) noexcept { return pixels.data() + stride() * static_cast<std::size_t>(y); }
    const std::uint8_t* row(int y) const noexcept {
        return pixels.data() + stride() * static_cast<std::size_t>(y);
    }
};

}  // namespace zevr::render
