// Picture sizes read from the frames' own headers, for inputs whose AVI
// headers announce 0x0; fixtures are the headers of ffmpeg's and libx264's
// output, and hand-made variants of them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bit_reader.h"
#include "picture_size.h"

namespace zevr::mux {
namespace {

using ByteList = std::vector<std::uint8_t>;

struct SizeCase {
    const char* name;
    ByteList frame;
    // Width first, then height; empty when no size can be read from the frame.
    std::optional<PictureSize> size;
};

void PrintTo(const SizeCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

// Shared by the JPEG and MPEG-4 suites. GoogleTest accepts only letters, digits and underscores in
// these names.
std::string caseName(const ::testing::TestParamInfo<SizeCase>& info) {
    return info.param.name;
}

class JpegSize : public ::testing::TestWithParam<SizeCase> {};

// The frame header stores lines before samples, both with the high byte first: 00 3C 00 64 is 60
// lines of 100 samples, so the expected size is 100x60.
TEST_P(JpegSize, IsTheFrameHeadersLinesAndSamples) {
    EXPECT_EQ(jpegPictureSize(GetParam().frame), GetParam().size);
}

// SOF0 of a 100x60 picture with one component.
#define SOF0_100X60 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x3C, 0x00, 0x64, 0x01, 0x01, 0x11, 0x00

// A segment's length counts its own two bytes: 00 04 behind FF E0 covers only 'A' and 'V', and the
// next marker follows at once. In "progressive" 01 00 is 256 lines and 02 00 is 512 samples. Zero
// lines mean that the height comes in a later marker, which gives no size here. Once a scan starts
// the search ends, even with a frame header behind it.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegSize,
    ::testing::Values(
        SizeCase{"baseline", {0xFF, 0xD8, SOF0_100X60}, PictureSize{100, 60}},
        SizeCase{"behind_app0_and_tables",
                 {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'A', 'V', 0xFF, 0xC4, 0x00, 0x03, 0x00, SOF0_100X60},
                 PictureSize{100, 60}},
        SizeCase{"fill_bytes", {0xFF, 0xD8, 0xFF, 0xFF, SOF0_100X60}, PictureSize{100, 60}},
        SizeCase{"progressive",
                 {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x01, 0x00, 0x02, 0x00, 0x01, 0x01, 0x11, 0x00},
                 PictureSize{512, 256}},
        SizeCase{"lines_from_a_later_marker",
                 {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x00, 0x00, 0x64, 0x01, 0x01, 0x11, 0x00},
                 std::nullopt},
        SizeCase{
            "scan_before_a_frame_header", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, SOF0_100X60}, std::nullopt},
        SizeCase{
            "cut_inside_the_frame_header", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00}, std::nullopt},
        SizeCase{"segment_past_the_end", {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0, SOF0_100X60}, std::nullopt},
        SizeCase{"not_jpeg", {0x00, 0x00, 0x01, 0xB6}, std::nullopt}, SizeCase{"empty", {}, std::nullopt}),
    caseName);

class Mpeg4Size : public ::testing::TestWithParam<SizeCase> {};

// Width and height are 13-bit fields that need not start on a byte boundary, and their position
// depends on the optional fields ahead of them.
TEST_P(Mpeg4Size, IsTheRectangularLayersWidthAndHeight) {
    EXPECT_EQ(mpeg4PictureSize(GetParam().frame), GetParam().size);
}

// ffmpeg's first frame of a 100x60 picture: VOS, VO, then the VOL.
#define VOL_100X60 0, 0, 1, 0x20, 0x00, 0xC4, 0x8D, 0x88, 0x00, 0xCD, 0x03, 0x24, 0x07, 0x94, 0x43

// The ffmpeg layer carries control parameters, four bits more than "layer_identifier" has there,
// so its width starts at bit 48 behind the start code instead of bit 44. Its 13 bits 0000001100100
// are 100; after a marker bit, 0000000111100 is 60. "cut_inside" stops within the 16-bit time
// resolution, before either field.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mpeg4Size,
    ::testing::Values(SizeCase{"ffmpeg_layer", {VOL_100X60}, PictureSize{100, 60}},
                      SizeCase{"behind_vos_and_vo",
                               {0, 0, 1, 0xB0, 0x01, 0, 0, 1, 0xB5, 0x89, 0x13, 0, 0, 1, 0x00, VOL_100X60},
                               PictureSize{100, 60}},
                      // is_object_layer_identifier set (verid 1, priority 1), aspect 1, no control
                      // parameters, rectangular, resolution 25, no fixed rate, 352x288.
                      SizeCase{"layer_identifier",
                               {0, 0, 1, 0x20, 0x00, 0xC4, 0x88, 0x80, 0x0C, 0xD0, 0xB0, 0x42, 0x41},
                               PictureSize{352, 288}},
                      SizeCase{"cut_inside", {0, 0, 1, 0x20, 0x00, 0xC4, 0x8D, 0x88}, std::nullopt},
                      SizeCase{"no_layer", {0, 0, 1, 0xB6, 0x10, 0x20}, std::nullopt},
                      SizeCase{"empty", {}, std::nullopt}),
    caseName);

struct SpsCase {
    const char* name;
    ByteList unit;  // the NAL unit, header byte first
    // Empty when the unit is cut short or is no sequence parameter set.
    std::optional<PictureSize> size;
};

void PrintTo(const SpsCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class H264Size : public ::testing::TestWithParam<SpsCase> {};

// Takes the prefix by value and appends to that copy, so callers can pass a braced list.
ByteList withPrefix(ByteList prefix, const ByteList& unit) {
    prefix.insert(prefix.end(), unit.begin(), unit.end());
    return prefix;
}

// Sizes count in 16-pixel macroblocks and are then cropped. "high_cropped_to_100x60" codes 7 by 4
// macroblocks, 112x64; its right crop of 6 and bottom crop of 2 are in units of two pixels,
// leaving 100x60. Each unit is tried in both framings, which must agree.
TEST_P(H264Size, IsTheParameterSetsCroppedPicture) {
    const ByteList& unit = GetParam().unit;
    // An access unit delimiter first, as libx264 writes it.
    const ByteList annexB = withPrefix({0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1}, unit);
    EXPECT_EQ(h264PictureSize(annexB, NalFraming::annexB()), GetParam().size);
    // The unit's length goes into the last byte of a 4-byte prefix, so a unit may have at most 255
    // bytes.
    const ByteList prefixed =
        withPrefix({0, 0, 0, 2, 0x09, 0xF0, 0, 0, 0, static_cast<std::uint8_t>(unit.size())}, unit);
    EXPECT_EQ(h264PictureSize(prefixed, NalFraming::lengthPrefixed(4)), GetParam().size);
}

// Sequence parameter sets of libx264, with emulation prevention bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, H264Size,
    ::testing::Values(SpsCase{"high_cropped_to_100x60",
                              {0x67, 0x64, 0x00, 0x0A, 0xAC, 0xD9, 0x47, 0x27, 0x9E, 0xF0, 0x11, 0x00, 0x00,
                               0x03, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x32, 0x0F, 0x12, 0x25, 0x96},
                              PictureSize{100, 60}},
                      SpsCase{"baseline",
                              {0x67, 0x42, 0xC0, 0x0A, 0xD9, 0x06, 0x26, 0xC0, 0x44, 0x00, 0x00, 0x03,
                               0x00, 0x04, 0x00, 0x00, 0x03, 0x00, 0xC8, 0x3C, 0x48, 0x99, 0x20},
                              PictureSize{96, 64}},
                      SpsCase{"high_4_4_4",
                              {0x67, 0xF4, 0x00, 0x15, 0x91, 0x9B, 0x28, 0xC9, 0xB0, 0x11, 0x00, 0x00,
                               0x03, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x32, 0x1F, 0x14, 0x29, 0x96},
                              PictureSize{96, 64}},
                      SpsCase{"interlaced",
                              {0x67, 0x64, 0x00, 0x15, 0xAC, 0xD9, 0x46, 0x4D, 0x80, 0x88, 0x00, 0x00,
                               0x03, 0x00, 0x08, 0x00, 0x00, 0x03, 0x01, 0x90, 0xF8, 0xA1, 0x4C, 0xB0},
                              PictureSize{96, 64}},
                      SpsCase{"cut_inside", {0x67, 0x64, 0x00, 0x0A, 0xAC, 0xD9}, std::nullopt},
                      SpsCase{"picture_parameter_set_only", {0x68, 0xCE, 0x3C, 0x80}, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A signed code maps the unsigned numbers 1, 2, 3, 4 to 1, -1, 2, -2. So 011, number 2, reads as
// -1 and 00101, number 4, as -2.
TEST(BitReader, ReadsBitsAndExpGolombCodesAndStopsAtTheEnd) {
    // 1 | 010 | 011 | 00100 | 00101 | 1: ue 0, 1, 2, 3, 4, then se 0
    const ByteList bytes{0b10100110, 0b01000010, 0b11000000};
    BitReader reader(bytes);
    EXPECT_EQ(reader.unsignedExpGolomb(), 0u);
    EXPECT_EQ(reader.unsignedExpGolomb(), 1u);
    EXPECT_EQ(reader.signedExpGolomb(), -1);
    EXPECT_EQ(reader.unsignedExpGolomb(), 3u);
    EXPECT_EQ(reader.signedExpGolomb(), -2);
    EXPECT_EQ(reader.signedExpGolomb(), 0);
    // The codes used 18 of the 24 bits, so exactly six zero bits are left.
    EXPECT_EQ(reader.bits(6), 0u);
    EXPECT_FALSE(reader.bits(1)) << "past the end";
    // Forty zero bits hold no 1 to end the code's prefix.
    const ByteList fiveZeros(5, 0);
    BitReader zeros(fiveZeros);
    EXPECT_FALSE(zeros.unsignedExpGolomb()) << "a code longer than 32 bits";
    const ByteList five{0x12, 0x34, 0x56, 0x78, 0x9A};
    BitReader wide(five);
    EXPECT_EQ(wide.bits(32), 0x12345678u);
    EXPECT_FALSE(wide.bits(33));
    // Eight bits are still unread after the first 32, yet this fails: once a read has failed, the
    // reader stays failed.
    EXPECT_FALSE(wide.bits(1)) << "nothing after a failed read";
}

}  // namespace
}  // namespace zevr::mux
