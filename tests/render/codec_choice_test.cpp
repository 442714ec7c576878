/*
 * Checks how a video codec is picked from two sources: the four-byte compression code and the
 * first bytes of a frame. Tables exercise codecForFourCC and codecFromFrame separately, then the
 * last test passes both inputs to chooseCodec to fix which one wins. Unknown is the answer when a
 * source settles nothing.
 */
#include "codec_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace zevr::render {
namespace {

// Reads exactly four characters, so text must hold at least four; the space in "DIB " is its
// fourth byte. The casts are needed because braces refuse a narrowing from char.
std::array<std::uint8_t, 4> code(const char* text) {
    return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
            static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

TEST(CodecChoice, FromTheFourCC) {
    struct Case {
        std::array<std::uint8_t, 4> compression;
        Codec codec;
    };
    const Case cases[] = {
        {code("MJPG"), Codec::Mjpeg},
        {code("mjpg"), Codec::Mjpeg},
        {code("FMP4"), Codec::Mpeg4},
        {code("XVID"), Codec::Mpeg4},
        {code("DIVX"), Codec::Mpeg4},
        {code("H264"), Codec::H264},
        {code("avc1"), Codec::H264},
        {{0, 0, 0, 0}, Codec::Uncompressed},
        {code("DIB "), Codec::Uncompressed},
        {code("WMV3"), Codec::Unknown},
        {{0xFF, 0xFF, 0xFF, 0xFF}, Codec::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codecForFourCC(c.compression), c.codec) << codecName(c.codec);
    }
}

TEST(CodecChoice, FromTheFirstFrameBytes) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Codec codec;
    };
    // MPEG-4 and H.264 share the 0, 0, 1 prefix, so the byte after it decides. For H.264 its low
    // five bits are the unit type: 0x67 gives 7, a parameter set, and 0x65 gives 5, an IDR slice.
    // 0xE7 also gives 7, but its top bit is set, so it is refused.
    const Case cases[] = {
        {"JPEG start of image", {0xFF, 0xD8, 0xFF, 0xE0}, Codec::Mjpeg},
        {"SOI without a marker after it", {0xFF, 0xD8, 0x00}, Codec::Unknown},
        {"MPEG-4 visual object sequence", {0, 0, 1, 0xB0, 1}, Codec::Mpeg4},
        {"MPEG-4 VOP", {0, 0, 1, 0xB6, 0x10}, Codec::Mpeg4},
        {"MPEG-4 video object", {0, 0, 1, 0x00, 0, 0, 1, 0x20}, Codec::Mpeg4},
        {"MPEG-4 video object layer", {0, 0, 1, 0x20, 0x08}, Codec::Mpeg4},
        {"H.264 SPS after a 4-byte start code", {0, 0, 0, 1, 0x67, 0x64}, Codec::H264},
        {"H.264 access unit delimiter, 3-byte start code", {0, 0, 1, 0x09, 0xF0}, Codec::H264},
        {"H.264 IDR slice, 3-byte start code", {0, 0, 1, 0x65, 0x88}, Codec::H264},
        {"forbidden bit set", {0, 0, 0, 1, 0xE7}, Codec::Unknown},
        {"an unknown start code", {0, 0, 1, 0xBA, 0}, Codec::Unknown},
        {"too short", {0, 0, 1}, Codec::Unknown},
        {"nothing", {}, Codec::Unknown},
        {"text", {'R', 'I', 'F', 'F'}, Codec::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codecFromFrame(c.bytes), c.codec) << c.name;
    }
}

TEST(CodecChoice, TheFrameDecidesOnlyWhenTheFourCCIsUnknown) {
    const std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xDB};
    // The two sources disagree here on purpose: a known code wins over JPEG bytes.
    EXPECT_EQ(chooseCodec(code("FMP4"), jpeg), Codec::Mpeg4);
    EXPECT_EQ(chooseCodec(code("????"), jpeg), Codec::Mjpeg);
    EXPECT_EQ(chooseCodec(code("????"), std::vector<std::uint8_t>{1, 2, 3, 4}), Codec::Unknown);
}

}  // namespace
}  // namespace zevr::render
