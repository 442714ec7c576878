// The few codecs known by their FourCC or by a frame's first bytes, with
// no library behind them: zevr-serve's RTP payloads, and the first frame
// of a recording without a stream format. zevr-play's renderer finds its
// decoder by libavformat's table of RIFF tags instead (decoder_choice.h).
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
