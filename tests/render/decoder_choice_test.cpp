/*
 * Checks which decoder name a stream's FourCC leads to, and the sentence given for a code that
 * leads to none. decoderForFourCC answers with a variant, a DecoderChoice or an error string, so
 * both tests walk a table and assert which alternative is held before they read it.
 */
#include "decoder_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace zevr::render {
namespace {

// Takes the first four characters without the terminator, so text must have at least four; a code
// such as "DIB " needs its trailing space.
std::array<std::uint8_t, 4> code(const char* text) {
    return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
            static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

TEST(DecoderChoice, TheFourCCNamesTheDecoderThatFFmpegsAviReaderWouldTake) {
    struct Case {
        std::array<std::uint8_t, 4> compression;
        const char* decoder;
    };
    // Different codes may share a decoder, as MSVC and CRAM do. Four zero bytes are BI_RGB,
    // uncompressed pixels, and so lead to rawvideo rather than to an error.
    const Case cases[] = {
        {code("MJPG"), "mjpeg"},    {code("mjpg"), "mjpeg"},    {code("FMP4"), "mpeg4"},
        {code("XVID"), "mpeg4"},    {code("H264"), "h264"},     {code("avc1"), "h264"},
        {code("HFYU"), "huffyuv"},  {code("FFV1"), "ffv1"},     {code("DIV3"), "msmpeg4"},
        {code("MP43"), "msmpeg4"},  {code("cvid"), "cinepak"},  {code("MSVC"), "msvideo1"},
        {code("CRAM"), "msvideo1"}, {code("FSV1"), "flashsv"},  {{0, 0, 0, 0}, "rawvideo"},
        {code("DIB "), "rawvideo"}, {code("RGB "), "rawvideo"},
    };
    for (const Case& c : cases) {
        auto choice = decoderForFourCC(c.compression);
        ASSERT_TRUE(std::holds_alternative<DecoderChoice>(choice))
            << fourCCText(c.compression) << ": " << std::get<std::string>(choice);
        EXPECT_EQ(std::get<DecoderChoice>(choice).name, c.decoder) << fourCCText(c.compression);
    }
}

TEST(DecoderChoice, AnUnknownFourCCIsNamedInOneLine) {
    struct Case {
        std::array<std::uint8_t, 4> compression;
        const char* named;
    };
    // One unprintable byte puts the whole code in hex, in stored order: 'A', 0, 'B', 0x7F gives
    // 0x4100427F although two of the bytes are letters.
    const Case cases[] = {
        {code("ZZZZ"), "\"ZZZZ\""},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "0xFFFFFFFF"},
        {{'A', 0, 'B', 0x7F}, "0x4100427F"},
    };
    for (const Case& c : cases) {
        auto choice = decoderForFourCC(c.compression);
        ASSERT_TRUE(std::holds_alternative<std::string>(choice)) << c.named;
        const std::string& text = std::get<std::string>(choice);
        EXPECT_EQ(text, std::string("the stream's codec ") + c.named + " is not one that FFmpeg knows");
    }
}

}  // namespace
}  // namespace zevr::render
