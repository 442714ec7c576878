#include "codec_choice.h"

#include <cctype>
#include <string>
#include <string_view>

namespace zevr::render {

const char* codecName(Codec codec) {
    switch (codec) {
        case Codec::Mjpeg: return "MJPEG";
        case Codec::Mpeg4: return "MPEG-4 Part 2";
        case Codec::H264: return "H.264";
        case Codec::Uncompressed: return "uncompressed";
        case Codec::Unknown: break;
    }
    return "unknown";
}

Codec codecForFourCC(const std::array<std::uint8_t, 4>& compression) {
    // BI_RGB is the number 0; "DIB " and "RGB " name the same.
    if (compression == std::array<std::uint8_t, 4>{0, 0, 0, 0}) {
        return Codec::Uncompressed;
    }
    std::string code;
    for (std::uint8_t byte : compression) {
        code += static_cast<char>(std::toupper(byte));
    }
    struct Known {
        std::string_view code;
        Codec codec;
    };
    static constexpr Known kKnown[] = {
        {"MJPG", Codec::Mjpeg},        {"AVRN", Codec::Mjpeg}, {"JPEG", Codec::Mjpeg},
        {"DMB1", Codec::Mjpeg},        {"FMP4", Codec::Mpeg4}, {"DIVX", Codec::Mpeg4},
        {"DX50", Codec::Mpeg4},        {"XVID", Codec::Mpeg4}, {"MP4V", Codec::Mpeg4},
        {"M4S2", Codec::Mpeg4},        {"H264", Codec::H264},  {"X264", Codec::H264},
        {"AVC1", Codec::H264},         {"DAVC", Codec::H264},  {"DIB ", Codec::Uncompressed},
        {"RGB ", Codec::Uncompressed},
    };
    for (const Known& known : kKnown) {
        if (known.code == code) {
            return known.codec;
        }
    }
    return Codec::Unknown;
}

Codec codecFromFrame(std::span<const std::uint8_t> frame) {
    if (frame.size() >= 3 && frame[0] == 0xFF && frame[1] == 0xD8 && frame[2] == 0xFF) {
        return Codec::Mjpeg;
    }
    auto nalUnit = [](std::uint8_t header) {
        // Forbidden bit clear; a slice, IDR slice, SEI, SPS, PPS or access
        // unit delimiter.
        const std::uint8_t type = header & 0x1F;
        return (header & 0x80) == 0 &&
               (type == 1 || type == 5 || type == 6 || type == 7 || type == 8 || type == 9);
    };
    // Only H.264 puts a fourth byte in front of its start code.
    if (frame.size() >= 5 && frame[0] == 0 && frame[1] == 0 && frame[2] == 0 && frame[3] == 1) {
        return nalUnit(frame[4]) ? Codec::H264 : Codec::Unknown;
    }
    if (frame.size() < 4 || frame[0] != 0 || frame[1] != 0 || frame[2] != 1) {
        return Codec::Unknown;
    }
    const std::uint8_t code = frame[3];
    // MPEG-4's visual object sequence, group of VOPs, visual object and VOP
    // start codes, and those of a video object (00-1F) or its layer
    // (20-2F); of the last ones, 06 and 09 are taken for H.264's SEI and
    // access unit delimiter, as which they are far more common.
    if (code == 0xB0 || code == 0xB3 || code == 0xB5 || code == 0xB6 ||
        (code <= 0x2F && code != 0x06 && code != 0x09)) {
        return Codec::Mpeg4;
    }
    return nalUnit(code) ? Codec::H264 : Codec::Unknown;
}

Codec chooseCodec(const std::array<std::uint8_t, 4>& compression, std::span<const std::uint8_t> firstFrame) {
    const Codec named = codecForFourCC(compression);
    return named != Codec::Unknown ? named : codecFromFrame(firstFrame);
}

}  // namespace zevr::render
