// Which decoder a recording's frames need: from the stream format's FourCC,
// else from what the first frame starts with.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zevr::render {

enum class Codec { Unknown, Mjpeg, Mpeg4, H264, Uncompressed };

const char* codecName(Codec codec);

// The codec that biCompression names; Unknown for a code it does not know.
Codec codecForFourCC(const std::array<std::uint8_t, 4>& compression);

// The codec that a frame's first bytes show: a JPEG start-of-image, an
// MPEG-4 Part 2 start code (visual object sequence, visual object, video
// object or its layer, VOP) or an H.264 start code before a NAL unit.
Codec codecFromFrame(std::span<const std::uint8_t> frame);

// The FourCC's codec, or the first frame's when the FourCC is unknown.
Codec chooseCodec(const std::array<std::uint8_t, 4>& compression, std::span<const std::uint8_t> firstFrame);

}  // namespace zevr::render
