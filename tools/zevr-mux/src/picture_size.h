#pragma once

#include <cstdint>
#include <optional>

#include "bytes.h"
#include "h264_nal.h"

namespace zevr::mux {

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The picture size that a frame's own headers give, for recordings whose AVI
// headers announce 0x0; empty when the frame holds no such header or it is cut.
// JPEG: the frame header (SOF0 to SOF15) ahead of the first scan.
std::optional<PictureSize> jpegPictureSize(Bytes frame);
// MPEG-4 Part 2: the first rectangular video object layer header.
std::optional<PictureSize> mpeg4PictureSize(Bytes frame);
// H.264: the first sequence parameter set, its cropping applied.
std::optional<PictureSize> h264PictureSize(Bytes frame, NalFraming framing);

}  // namespace zevr::mux
