// Key frames told from the frames' own bytes, for inputs without an index.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "h264_nal.h"
#include "key_frame_rule.h"
#include "mpeg4_vop.h"

namespace zevr::mux {
namespace {

using ByteList = std::vector<std::uint8_t>;

struct VopCase {
    const char* name;
    ByteList frame;
    // Empty when the frame has no VOP start code, or nothing behind it to read the type from.
    std::optional<VopCodingType> type;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure instead
// of a dump of its bytes.
void PrintTo(const VopCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class FirstVop : public ::testing::TestWithParam<VopCase> {};

// The type is the top two bits of the byte behind 00 00 01 B6: 0x10 is 00 (intra), 0x50 is 01
// (predicted), 0x80 is 10 (bidirectional) and 0xC0 is 11 (sprite).
TEST_P(FirstVop, IsReadFromTheTwoBitsAfterItsStartCode) {
    EXPECT_EQ(firstVopCodingType(GetParam().frame), GetParam().type);
}

// The low six bits must not matter: in "after_headers" the byte 0x3F still has 00 on top and reads
// as intra. The names become parts of test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstVop,
    ::testing::Values(VopCase{"i_vop", {0, 0, 1, 0xB6, 0x10}, VopCodingType::Intra},
                      VopCase{"p_vop", {0, 0, 1, 0xB6, 0x50}, VopCodingType::Predicted},
                      VopCase{"b_vop", {0, 0, 1, 0xB6, 0x80}, VopCodingType::Bidirectional},
                      VopCase{"s_vop", {0, 0, 1, 0xB6, 0xC0}, VopCodingType::Sprite},
                      // VOS, VOL and user data ahead of the picture, as in a stream's first frame
                      VopCase{"after_headers",
                              {0, 0,    1,   0xB0, 0x01, 0,   0, 1, 0x20, 0x08, 0,   0,
                               1, 0xB2, 'L', 'a',  'v',  'c', 0, 0, 1,    0xB6, 0x3F},
                              VopCodingType::Intra},
                      // packed B-frames: the frame's own VOP comes first
                      VopCase{"packed_p_then_b",
                              {0, 0, 1, 0xB6, 0x40, 0x00, 0, 0, 1, 0xB6, 0x80},
                              VopCodingType::Predicted},
                      VopCase{"start_code_at_the_end", {0x7F, 0, 0, 1, 0xB6}, std::nullopt},
                      VopCase{"drop_frame", {0x7F}, std::nullopt},
                      VopCase{"other_start_code", {0, 0, 1, 0xB3, 0x00}, std::nullopt},
                      VopCase{"empty", {}, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct NalCase {
    const char* name;
    ByteList frame;
    NalFraming framing;
    // False also covers frames with no slice at all and frames too damaged to walk.
    bool idr;
};

void PrintTo(const NalCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class IdrSlice : public ::testing::TestWithParam<NalCase> {};

// The NAL unit type is the low five bits of the header byte, and type 5 is an IDR slice. So 0x65,
// 0x25 and 0x05 all count, whatever their nal_ref_idc bits, while 0x41 is type 1, a non-IDR slice.
TEST_P(IdrSlice, IsDecidedByTheFirstSlice) {
    EXPECT_EQ(holdsIdrSlice(GetParam().frame, GetParam().framing), GetParam().idr);
}

// In "prefixed_2_idr" the length 3 skips the SEI unit and the next length, 2, leads to 0x25. In
// "prefixed_but_4_byte_start_codes" the first start code would read as length 1 and cover only
// 0x67; the next four bytes, 42 00 00 00, would then be a length far past the end. The expected
// true therefore needs the start codes to be recognised despite the length-prefixed framing.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdrSlice,
    ::testing::Values(
        // Annex B: SPS, PPS, SEI, then the slice
        NalCase{"annex_b_idr",
                {0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE, 0, 0, 1, 0x06, 0x05, 0, 0, 1, 0x65, 0x88},
                NalFraming::annexB(),
                true},
        NalCase{
            "annex_b_non_idr", {0, 0, 0, 1, 0x09, 0x30, 0, 0, 1, 0x41, 0x9A}, NalFraming::annexB(), false},
        NalCase{"annex_b_idr_of_nal_ref_idc_0", {0, 0, 1, 0x05, 0x88}, NalFraming::annexB(), true},
        NalCase{"annex_b_no_slice", {0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68}, NalFraming::annexB(), false},
        NalCase{"annex_b_cut_before_the_header", {0, 0, 0, 1}, NalFraming::annexB(), false},
        // length prefixes of 4, 2 and 1 bytes
        NalCase{"prefixed_4_idr",
                {0, 0, 0, 2, 0x09, 0x10, 0, 0, 0, 2, 0x65, 0x88},
                NalFraming::lengthPrefixed(4),
                true},
        NalCase{"prefixed_4_non_idr", {0, 0, 0, 2, 0x41, 0x9A}, NalFraming::lengthPrefixed(4), false},
        NalCase{"prefixed_2_idr",
                {0, 3, 0x06, 0x05, 0x01, 0, 2, 0x25, 0x88},
                NalFraming::lengthPrefixed(2),
                true},
        NalCase{"prefixed_1_idr", {2, 0x65, 0x88}, NalFraming::lengthPrefixed(1), true},
        NalCase{
            "prefixed_length_past_the_end", {0, 0, 0, 9, 0x65, 0x88}, NalFraming::lengthPrefixed(4), false},
        NalCase{"prefixed_zero_length", {0, 0, 0, 0, 0x65}, NalFraming::lengthPrefixed(4), false},
        // "AVC1" streams whose data are Annex B all the same
        NalCase{"prefixed_but_start_codes", {0, 0, 0, 1, 0x65, 0x88}, NalFraming::lengthPrefixed(4), true},
        // 4-byte start codes ahead of SPS, PPS and IDR: read as lengths, the first would run past the end
        NalCase{"prefixed_but_4_byte_start_codes",
                {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x65, 0x88},
                NalFraming::lengthPrefixed(4),
                true},
        NalCase{"prefixed_but_4_byte_start_codes_non_idr",
                {0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x41, 0x9A},
                NalFraming::lengthPrefixed(4),
                false},
        NalCase{"empty", {}, NalFraming::lengthPrefixed(4), false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A BITMAPINFOHEADER is 40 bytes, and codec data such as an avcC record follows it. The header
// stays all zero here, its own size field included, so tests using this depend only on the bytes
// from offset 40 on.
ByteList bitmapInfoWith(const ByteList& extra) {
    ByteList info(40 + extra.size(), 0);
    for (std::size_t i = 0; i < extra.size(); ++i) info[40 + i] = extra[i];
    return info;
}

// A record starts with version 1, and the low two bits of its fifth byte hold the length size
// minus one: 0xFF gives 3 + 1 = 4, 0xFD gives 2, 0xFC gives 1. 0xFE would give 3, which is not
// accepted. A lengthSize of 0 stands for start codes, the result whenever there is no usable
// record.
TEST(NalFramingOfFormat, LengthPrefixesOnlyBehindAnAvcCRecord) {
    EXPECT_EQ(nalFramingOf(bitmapInfoWith({1, 0x64, 0, 0x1F, 0xFF, 0xE1})).lengthSize, 4);
    EXPECT_EQ(nalFramingOf(bitmapInfoWith({1, 0x64, 0, 0x1F, 0xFD})).lengthSize, 2);
    EXPECT_EQ(nalFramingOf(bitmapInfoWith({1, 0x64, 0, 0x1F, 0xFC})).lengthSize, 1);
    EXPECT_EQ(nalFramingOf(bitmapInfoWith({1, 0x64, 0, 0x1F, 0xFE})).lengthSize, 0)
        << "3-byte lengths do not exist";
    EXPECT_EQ(nalFramingOf(bitmapInfoWith({0, 0, 0, 1, 0x67})).lengthSize, 0) << "Annex B parameter sets";
    // Two bytes end before the fifth, so there is no length size to read.
    EXPECT_EQ(nalFramingOf(bitmapInfoWith({1, 0x64})).lengthSize, 0) << "a record cut short";
    EXPECT_EQ(nalFramingOf(bitmapInfoWith({})).lengthSize, 0);
}

struct CodecCase {
    // Must point to at least four readable bytes, because codeOf copies four without looking for a
    // terminator.
    const char* code;
    KeyFrameTest test;
};

// Streaming stops at the first zero byte, so the all-zero code prints as an empty pair of quotes.
void PrintTo(const CodecCase& testCase, std::ostream* out) {
    *out << '"' << testCase.code << '"';
}

class CodecKeyFrames : public ::testing::TestWithParam<CodecCase> {};

// Copies by count rather than as a C string, so that codes made of a small number and zero bytes,
// such as "\3\0\0\0", arrive whole.
FourCC codeOf(const char* text) {
    FourCC code;
    for (std::size_t i = 0; i < 4; ++i) code.bytes[i] = static_cast<std::uint8_t>(text[i]);
    return code;
}

TEST_P(CodecKeyFrames, FollowTheCodecFamily) {
    EXPECT_EQ(keyFrameTestOf(codeOf(GetParam().code)), GetParam().test);
}

// No name generator is passed, so GoogleTest numbers these cases: codes with zero bytes could not
// serve as test names. Upper and lower case spellings both appear because they must land in the
// same family. "MP42" sits apart from the MPEG-4 codes despite its spelling and gets
// FirstFrameOnly.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodecKeyFrames,
    ::testing::Values(
        CodecCase{"MJPG", KeyFrameTest::EveryFrame}, CodecCase{"mjpg", KeyFrameTest::EveryFrame},
        CodecCase{"AVRn", KeyFrameTest::EveryFrame}, CodecCase{"\0\0\0\0", KeyFrameTest::EveryFrame},
        CodecCase{"\3\0\0\0", KeyFrameTest::EveryFrame}, CodecCase{"Y800", KeyFrameTest::EveryFrame},
        CodecCase{"I420", KeyFrameTest::EveryFrame}, CodecCase{"HFYU", KeyFrameTest::EveryFrame},
        CodecCase{"dvsd", KeyFrameTest::EveryFrame}, CodecCase{"FMP4", KeyFrameTest::IntraVop},
        CodecCase{"xvid", KeyFrameTest::IntraVop}, CodecCase{"DIVX", KeyFrameTest::IntraVop},
        CodecCase{"DX50", KeyFrameTest::IntraVop}, CodecCase{"mp4v", KeyFrameTest::IntraVop},
        CodecCase{"H264", KeyFrameTest::IdrSlice}, CodecCase{"x264", KeyFrameTest::IdrSlice},
        CodecCase{"avc1", KeyFrameTest::IdrSlice}, CodecCase{"MP42", KeyFrameTest::FirstFrameOnly},
        CodecCase{"DIV3", KeyFrameTest::FirstFrameOnly},
        CodecCase{"\1\0\0\0", KeyFrameTest::FirstFrameOnly},  // BI_RLE8 codes differences
        CodecCase{"cvid", KeyFrameTest::FirstFrameOnly}));

// Offset 16 is the compression field of a BITMAPINFOHEADER. Only the format is filled in; the
// header's handler keeps its default, so the codec must come from the format.
StreamEntry streamOf(const char* compression, const ByteList& extra = {}) {
    StreamEntry stream;
    stream.format = bitmapInfoWith(extra);
    for (std::size_t i = 0; i < 4; ++i) stream.format[16 + i] = static_cast<std::uint8_t>(compression[i]);
    return stream;
}

// The two VOPs differ only in their type bits: 0x00 is intra, 0x40 is predicted. Passing true as
// the second argument makes even the predicted one a key frame.
TEST(KeyFrameJudgeOfStream, ReadsTheFrameByTheStreamsCodec) {
    const ByteList iVop{0, 0, 1, 0xB6, 0x00};
    const ByteList pVop{0, 0, 1, 0xB6, 0x40};
    const auto mpeg4 = KeyFrameJudge::forStream(streamOf("XVID"));
    EXPECT_TRUE(mpeg4.isKeyFrame(iVop, false));
    EXPECT_FALSE(mpeg4.isKeyFrame(pVop, false));
    EXPECT_TRUE(mpeg4.isKeyFrame(pVop, true)) << "a \"##db\" chunk is an uncompressed picture";

    // 0xFD ends in the bits 01, so lengths have 2 bytes. Read with 4-byte lengths, 00 02 65 88
    // would announce far more data than the frame has.
    const auto avc = KeyFrameJudge::forStream(streamOf("AVC1", {1, 0x64, 0, 0x1F, 0xFD}));
    EXPECT_TRUE(avc.isKeyFrame(ByteList{0, 2, 0x65, 0x88}, false)) << "2-byte lengths from the avcC record";
    EXPECT_FALSE(avc.isKeyFrame(ByteList{0, 2, 0x41, 0x88}, false));

    // MJPG accepts and MP42 rejects bytes that an MPEG-4 stream would judge the other way round,
    // which shows that the VOP bits are not consulted for these codecs.
    EXPECT_TRUE(KeyFrameJudge::forStream(streamOf("MJPG")).isKeyFrame(pVop, false));
    EXPECT_FALSE(KeyFrameJudge::forStream(streamOf("MP42")).isKeyFrame(iVop, false));
}

// With an empty format there is no compression field to read, so the lowercase handler alone must
// select the MPEG-4 rule.
TEST(KeyFrameJudgeOfStream, TakesTheHandlerWithoutAFormat) {
    StreamEntry stream;
    stream.header.handler = codeOf("divx");
    EXPECT_EQ(KeyFrameJudge::forStream(stream).test(), KeyFrameTest::IntraVop);
    EXPECT_EQ(codecName(codeOf("MP42")), "\"MP42\"");
    EXPECT_EQ(codecName(codeOf("\0\0\0\0")), "uncompressed RGB");
}

}  // namespace
}  // namespace zevr::mux
