/*
 * Scales one RGB picture through a libswscale context made and freed within the call, and gives an
 * empty result on any failure.
 */
#include "picture_scaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace zevr::render {

std::optional<RgbPicture> scalePicture(const RgbPicture& picture, int width, int height) {
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    SwsContext* scaler = sws_getContext(picture.width, picture.height, AV_PIX_FMT_RGB24, width, height,
                                        AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (scaler == nullptr) {
        return std::nullopt;
    }
    RgbPicture scaled(width, height);
    // libswscale takes up to four planes; packed RGB24 fills just the first, so the others stay
    // null with stride 0.
    const std::uint8_t* in[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    const int inStrides[4] = {static_cast<int>(picture.stride()), 0, 0, 0};
    std::uint8_t* out[4] = {scaled.pixels.data(), nullptr, nullptr, nullptr};
    const int outStrides[4] = {static_cast<int>(scaled.stride()), 0, 0, 0};
    const int rows = sws_scale(scaler, in, inStrides, 0, picture.height, out, outStrides);
    // Freed before the row check, so both ways out release it.
    sws_freeContext(scaler);
    // Fewer rows than asked would leave part of the picture unfilled.
    if (rows != height) {
        return std::nullopt;
    }
    return scaled;
}

}  // namespace zevr::render
