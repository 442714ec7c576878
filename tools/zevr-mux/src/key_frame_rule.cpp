/*
 * Maps a stream's codec to the way its key frames can be told, and applies that to single frames.
 * forStream takes the codec and the NAL framing from the stream's headers once; isKeyFrame then
 * looks into each frame's data only when the codec calls for it.
 */
#include "key_frame_rule.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "mpeg4_vop.h"

namespace zevr::mux {

namespace {

// Where biCompression lies in a BITMAPINFOHEADER.
constexpr std::size_t kCompressionOffset = 16;

// Codecs whose every frame is coded on its own.
constexpr std::string_view kIntraOnly[] = {
    // JPEG and its relatives
    "MJPG", "JPEG", "AVRN", "AVDJ", "DMB1", "IJPG", "LJPG", "JPGL", "MJLS", "SLMJ", "CJPG", "MJ2C", "MPNG",
    "PNG ",
    // uncompressed and raw pictures
    "DIB ", "RGB ", "RAW ", "YUY2", "UYVY", "YVYU", "I420", "IYUV", "YV12", "YV16", "Y800", "Y8  ", "GREY",
    "NV12", "NV21", "Y41P",
    // lossless and professional intra codecs
    "HFYU", "FFVH", "MAGY", "ULRG", "ULRA", "ULY0", "ULY2", "ULY4", "ULH0", "ULH2", "ULH4", "DVSD", "CDVC"};

// Entries in these tables need exactly four characters in upper case, as listed() reads four and
// raises only the stream's code.
constexpr std::string_view kMpeg4Part2[] = {"FMP4", "XVID", "DIVX", "DX50", "MP4V", "MP4S", "M4S2", "DIV1",
                                            "BLZ0", "UMP4", "WV1F", "SEDG", "RMP4", "3IV2", "FFDS", "FVFW",
                                            "DCOD", "MVXM", "PM4V", "SMP4", "DXGM", "VIDM", "HDX4", "XVIX"};

constexpr std::string_view kH264[] = {"H264", "X264", "AVC1", "DAVC", "VSSH", "Q264"};

// Changes ASCII letters only, whatever the locale; digits and spaces pass through.
std::uint8_t upper(std::uint8_t byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 'a' + 'A') : byte;
}

bool listed(std::span<const std::string_view> codes, FourCC codec) {
    return std::any_of(codes.begin(), codes.end(), [codec](std::string_view code) {
        for (std::size_t i = 0; i < 4; ++i) {
            if (upper(codec.bytes[i]) != static_cast<std::uint8_t>(code[i])) return false;
        }
        return true;
    });
}

bool isUncompressedPicture(FourCC codec) {
    // The FourCC read as a little-endian number, so BI_BITFIELDS is the bytes 3, 0, 0, 0. The last
    // byte is cast before its shift because 24 places could overflow a signed int.
    const std::uint32_t value = static_cast<std::uint32_t>(codec.bytes[0]) | (codec.bytes[1] << 8) |
                                (codec.bytes[2] << 16) | (static_cast<std::uint32_t>(codec.bytes[3]) << 24);
    return value == 0 || value == 3;  // BI_RGB, BI_BITFIELDS
}

}  // namespace

FourCC codecOf(const StreamEntry& stream) {
    // A compression of 0 counts as an answer, uncompressed RGB; the handler is asked only when the
    // format yields no value.
    if (const auto compression = fourCCAt(stream.format, kCompressionOffset)) return *compression;
    return stream.header.handler;
}

KeyFrameTest keyFrameTestOf(FourCC codec) {
    if (isUncompressedPicture(codec) || listed(kIntraOnly, codec)) return KeyFrameTest::EveryFrame;
    if (listed(kMpeg4Part2, codec)) return KeyFrameTest::IntraVop;
    if (listed(kH264, codec)) return KeyFrameTest::IdrSlice;
    // An unknown codec lands here, so a missing table entry costs key frames but never marks a
    // wrong one.
    return KeyFrameTest::FirstFrameOnly;
}

std::string codecName(FourCC codec) {
    if (isUncompressedPicture(codec))
        return codec.bytes[0] == 0 ? "uncompressed RGB" : "uncompressed bit fields";
    return "\"" + codec.printable() + "\"";
}

KeyFrameJudge KeyFrameJudge::forStream(const StreamEntry& stream) {
    // The framing is worked out for every codec, though only the IdrSlice test reads it.
    return KeyFrameJudge(keyFrameTestOf(codecOf(stream)), nalFramingOf(stream.format));
}

bool KeyFrameJudge::isKeyFrame(Bytes frame, bool uncompressedChunk) const {
    // Overrides the codec's test: a picture stored uncompressed needs no other frame, even in a
    // stream of compressed ones.
    if (uncompressedChunk) return true;
    switch (test_) {
        case KeyFrameTest::EveryFrame: return true;
        case KeyFrameTest::IntraVop: return firstVopCodingType(frame) == VopCodingType::Intra;
        case KeyFrameTest::IdrSlice: return holdsIdrSlice(frame, framing_);
        // False for the first frame too; marking that one is left to the caller.
        case KeyFrameTest::FirstFrameOnly: return false;
    }
    return false;
}

}  // namespace zevr::mux
