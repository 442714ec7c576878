// The decisions taken before any byte is written.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion.h"
#include "format_version.h"

namespace zevr::mux {
namespace {

HeaderList streamsOfTypes(std::initializer_list<const char*> types) {
    HeaderList headers;
    for (const char* type : types) {
        StreamEntry entry;
        for (std::size_t i = 0; i < 4; ++i) entry.header.type.bytes[i] = static_cast<std::uint8_t>(type[i]);
        headers.streams.push_back(entry);
    }
    return headers;
}

struct StreamChoiceCase {
    const char* name;
    HeaderList headers;
    std::optional<std::uint32_t> requested;
    std::optional<std::uint32_t> chosen;
    const char* message;
};

void PrintTo(const StreamChoiceCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class StreamChoice : public ::testing::TestWithParam<StreamChoiceCase> {};

TEST_P(StreamChoice, TakesTheFirstOrTheRequestedVideoStream) {
    const auto chosen = chooseVideoStream(GetParam().headers, GetParam().requested);
    ASSERT_EQ(chosen.ok(), GetParam().chosen.has_value()) << chosen.error();
    if (chosen) {
        EXPECT_EQ(*chosen, *GetParam().chosen);
    } else {
        EXPECT_EQ(chosen.error(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamChoice,
    ::testing::Values(
        StreamChoiceCase{"first_video", streamsOfTypes({"auds", "vids", "vids"}), {}, 1, ""},
        StreamChoiceCase{"requested_video", streamsOfTypes({"vids", "auds", "vids"}), 2, 2, ""},
        StreamChoiceCase{
            "requested_audio", streamsOfTypes({"vids", "auds"}), 1, {}, "stream 1 is not a video stream"},
        StreamChoiceCase{
            "requested_missing", streamsOfTypes({"vids"}), 3, {}, "there is no stream 3 (the input has 1)"},
        StreamChoiceCase{
            "audio_only", streamsOfTypes({"auds", "txts"}), {}, {}, "the input has no video stream"},
        StreamChoiceCase{"no_streams", streamsOfTypes({}), {}, {}, "the input has no video stream"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FramePeriod, FromTheMainHeaderElseFromTheStreamRate) {
    AviStreamHeader stream;
    stream.scale = 1001;
    stream.rate = 30000;
    EXPECT_EQ(microSecPerFrameOf(AviMainHeader{.microSecPerFrame = 40000}, stream), 40000u);
    EXPECT_EQ(microSecPerFrameOf(AviMainHeader{}, stream), 33366u);
    EXPECT_EQ(microSecPerFrameOf(AviMainHeader{}, AviStreamHeader{}), 0u);
}

TEST(StreamHeaderCorrection, SetsLengthAndClearsStartAndInitialFrames) {
    std::vector<std::uint8_t> header(56, 0xEE);
    const auto corrected = correctedStreamHeader(header, 0x01020304);
    ASSERT_EQ(corrected.size(), 56u);
    EXPECT_EQ(std::vector<std::uint8_t>(corrected.begin() + 16, corrected.begin() + 20),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(corrected.begin() + 28, corrected.begin() + 36),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 4, 3, 2, 1}));
    EXPECT_EQ(corrected[24], 0xEE) << "the rate stays";
    EXPECT_EQ(corrected[36], 0xEE);
    EXPECT_EQ(correctedStreamHeader(std::vector<std::uint8_t>(16, 1), 5), std::vector<std::uint8_t>(16, 1))
        << "fields past a short header are not invented";
}

std::vector<SourceFrame> framesOfLengths(std::initializer_list<std::uint32_t> lengths) {
    std::vector<SourceFrame> frames;
    for (std::uint32_t length : lengths) frames.push_back({0, length, false});
    return frames;
}

TEST(RecordingLength, HeaderChunksPadsAndIndex) {
    EXPECT_EQ(recordingLength({}), 2048u + 8);
    EXPECT_EQ(recordingLength(framesOfLengths({3, 4})), 2048u + (8 + 4) + (8 + 4) + 8 + 32);
}

struct LimitCase {
    const char* name;
    std::vector<SourceFrame> frames;
    const char* message;  // empty: accepted
};

void PrintTo(const LimitCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class FrameLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FrameLimits, RefuseFramesTooLargeAndOutputsOf4GiB) {
    const auto checked = checkFrames(GetParam().frames);
    if (std::string(GetParam().message).empty()) {
        EXPECT_TRUE(checked) << checked.error();
    } else {
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), GetParam().message);
    }
}

// 134 frames of 32,000,000 bytes and one more that brings the output to `total`.
std::vector<SourceFrame> framesTotalling(std::uint64_t total) {
    std::vector<SourceFrame> frames(134, SourceFrame{0, 32000000, false});
    const std::uint64_t used = recordingLength(frames) + 8 + 16;
    frames.push_back({0, static_cast<std::uint32_t>(total - used), false});
    return frames;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameLimits,
    ::testing::Values(LimitCase{"largest_frame", framesOfLengths({1, 32112150}), ""},
                      LimitCase{"largest_odd_frame", framesOfLengths({32112149}), ""},
                      LimitCase{"frame_above", framesOfLengths({10, 10, 32112151}),
                                "frame 2 is 32112151 bytes, above the limit of 32112150"},
                      LimitCase{"just_under_4gib", framesTotalling((std::uint64_t{1} << 32) - 2), ""},
                      LimitCase{"exactly_4gib", framesTotalling(std::uint64_t{1} << 32),
                                "the recording would be 4294967296 bytes, 4 GiB or more"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct VersionCase {
    const char* text;
    std::optional<std::pair<int, int>> version;
};

void PrintTo(const VersionCase& testCase, std::ostream* out) {
    *out << '"' << testCase.text << '"';
}

class FormatVersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FormatVersionText, IsMajorDotMinorOfBytes) {
    const auto version = parseFormatVersion(GetParam().text);
    ASSERT_EQ(version.has_value(), GetParam().version.has_value());
    if (version) {
        EXPECT_EQ(version->major, GetParam().version->first);
        EXPECT_EQ(version->minor, GetParam().version->second);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatVersionText,
                         ::testing::Values(VersionCase{"1.0", std::pair{1, 0}},
                                           VersionCase{"0.255", std::pair{0, 255}},
                                           VersionCase{"2.7", std::pair{2, 7}}, VersionCase{"1", {}},
                                           VersionCase{"1.256", {}}, VersionCase{"-1.0", {}},
                                           VersionCase{"1.0.0", {}}, VersionCase{".5", {}},
                                           VersionCase{"a.b", {}}, VersionCase{"", {}}));

}  // namespace
}  // namespace zevr::mux
