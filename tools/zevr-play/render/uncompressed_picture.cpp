/*
 * Turns one raw frame into a top-down RGB picture, or into a text saying why it cannot. Depth and
 * sides are checked before a size is computed, and the frame's length before a pixel is read, so
 * the copy loop needs no checks of its own.
 */
#include "uncompressed_picture.h"

namespace zevr::render {

std::variant<RgbPicture, std::string> uncompressedPicture(std::span<const std::uint8_t> frame,
                                                          std::int32_t width, std::int32_t height,
                                                          std::uint16_t bitCount) {
    if (bitCount != 24 && bitCount != 32) {
        return "uncompressed pictures of " + std::to_string(bitCount) + " bits per pixel are not supported";
    }
    const bool topDown = height < 0;
    // Widened first: -INT32_MIN does not fit 32 bits.
    const std::int64_t rows = topDown ? -std::int64_t{height} : std::int64_t{height};
    if (width <= 0 || rows == 0 || width > kMaxPictureSide || rows > kMaxPictureSide) {
        return "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
    }
    const std::size_t pixelBytes = bitCount / 8u;
    // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes hold 15 of pixels.
    const std::size_t stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    const std::size_t needed = stride * static_cast<std::size_t>(rows);
    // One more byte, the pad byte of an odd chunk, may follow.
    if (frame.size() < needed) {
        return std::to_string(frame.size()) + " bytes where a " + std::to_string(width) + "x" +
               std::to_string(rows) + " picture needs " + std::to_string(needed);
    }
    RgbPicture picture(width, static_cast<int>(rows));
    for (int y = 0; y < picture.height; ++y) {
        // Of 3 bottom-up rows, output row 0 reads source row 2.
        const std::size_t sourceRow =
            topDown ? static_cast<std::size_t>(y) : static_cast<std::size_t>(rows - 1 - y);
        const std::uint8_t* in = frame.data() + sourceRow * stride;
        std::uint8_t* out = picture.row(y);
        // The step of pixelBytes passes over the fourth byte of a 32-bit pixel.
        for (int x = 0; x < width; ++x, in += pixelBytes, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return picture;
}

}  // namespace zevr::render
