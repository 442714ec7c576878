// Which libavcodec decoder a recording's frames need, chosen as ffmpeg's
// AVI reader chooses it: the stream format's FourCC looked up in
// libavformat's table of RIFF video tags.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace zevr::render {

// The FourCC as a person reads it: "MJPG", or its bytes in hex when any is
// not printable ("0x00000000" for BI_RGB).
std::string fourCCText(const std::array<std::uint8_t, 4>& compression);

struct DecoderChoice {
    int codecId = 0;   // an AVCodecID
    std::string name;  // the decoder's name ("mjpeg", "rawvideo")
};

// The decoder for `compression`, or the one line that says why there is
// none: a FourCC that FFmpeg does not know, or one whose decoder this
// libavcodec lacks. "DIB " and "RGB " are read as BI_RGB, which they mean.
std::variant<DecoderChoice, std::string> decoderForFourCC(const std::array<std::uint8_t, 4>& compression);

}  // namespace zevr::render
