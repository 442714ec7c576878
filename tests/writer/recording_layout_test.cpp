// The writer and the builder lay recordings out at the fixed offsets that the
// reader relies on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "zevr/writer/recording_builder.h"
#include "zevr/writer/recording_writer.h"

namespace zevr::writer {
namespace {

using testing::Bytes;
using testing::codeAt;
using testing::u32At;

// Checks finished recordings byte by byte against a plain description of what went in, whether
// they come from `RecordingWriter` or from `buildRecording`. Both routes end in `expectLayout`,
// which first checks the fixed header offsets and then walks the frame chunks and their index
// entries side by side. The expected frames hold the unpadded data; the walk works out pad bytes
// and positions itself instead of asking the code under test. The last test covers the stream
// header's counts, which are known only once all frames are in.
struct ExpectedFrame {
    std::string id;
    Bytes data;
    bool key;
};

struct Expected {
    std::uint32_t microSecPerFrame;
    std::uint8_t versionMajor;
    std::uint8_t versionMinor;
    std::uint32_t prerollMs;
    std::vector<ExpectedFrame> frames;
};

// Bytes rise by 3 and wrap at 256, so neighbours differ and data shifted by one byte is noticed:
// `pattern(7, 1)` gives 1, 4, 7, 10, 13, 16, 19. Length 0 gives an empty frame.
Bytes pattern(std::size_t length, std::uint8_t seed) {
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(seed + i * 3);
    return data;
}

// The ASSERTs in here leave only this function, and the calling test goes on after it.
void expectLayout(const Bytes& file, const Expected& expected) {
    // The version bytes below are read with plain subscripts, which are not bounds-checked as
    // `u32At` is; 2048 is also where the first frame chunk would start.
    ASSERT_GE(file.size(), 2048u);
    EXPECT_EQ(codeAt(file, 0), "RIFF");
    // The size word leaves out the "RIFF" code and itself, 8 bytes together.
    EXPECT_EQ(u32At(file, 4), file.size() - 8);
    EXPECT_EQ(codeAt(file, 8), "AVI ");
    EXPECT_EQ(codeAt(file, 12), "LIST");
    EXPECT_EQ(codeAt(file, 20), "hdrl");
    EXPECT_EQ(codeAt(file, 24), "avih");
    // The main header's data runs from 32 to 32 + 56 = 88, which is why the stream list is
    // expected at exactly 88.
    EXPECT_EQ(u32At(file, 28), 56u);
    EXPECT_EQ(u32At(file, 32), expected.microSecPerFrame);
    EXPECT_EQ(u32At(file, 48), expected.frames.size());
    EXPECT_EQ(u32At(file, 56), 1u);
    EXPECT_EQ(codeAt(file, 72), "ZVR ");
    EXPECT_EQ(file[76], expected.versionMajor);
    EXPECT_EQ(file[77], expected.versionMinor);
    EXPECT_EQ(u32At(file, 80), expected.prerollMs);

    // The header list holds "avih" and one "strl" ("strh", "strf"); a "JUNK"
    // chunk runs from its end to exactly 2036.
    const std::uint64_t hdrlEnd = 20 + u32At(file, 16);
    EXPECT_EQ(codeAt(file, 88), "LIST");
    EXPECT_EQ(codeAt(file, 96), "strl");
    // A list's size counts from its type code, here at 96. The stream list must end where the
    // header list ends, so there is room for one stream only.
    EXPECT_EQ(88 + 8 + u32At(file, 92), hdrlEnd);
    EXPECT_EQ(codeAt(file, 100), "strh");
    // Chunk data starts at 108, and an odd size is followed by a pad byte that the size does not
    // count: 57 bytes put "strf" at 108 + 57 + 1 = 166.
    const std::uint64_t strfAt = 108 + u32At(file, 104) + (u32At(file, 104) & 1);
    EXPECT_EQ(codeAt(file, strfAt), "strf");
    EXPECT_EQ(strfAt + 8 + u32At(file, strfAt + 4) + (u32At(file, strfAt + 4) & 1), hdrlEnd);
    EXPECT_EQ(codeAt(file, hdrlEnd), "JUNK");
    // With the largest stream header, `hdrlEnd` is 2028 and the "JUNK" chunk is a bare 8-byte
    // header of size 0.
    EXPECT_EQ(hdrlEnd + 8 + u32At(file, hdrlEnd + 4), 2036u);

    EXPECT_EQ(codeAt(file, 2036), "LIST");
    EXPECT_EQ(codeAt(file, 2044), "movi");
    // Taken from the list's size word; the walk over the frames arrives at the same position
    // independently and is compared with it below.
    const std::uint64_t indexAt = 2044 + u32At(file, 2040);

    std::uint64_t position = 2048;
    for (std::size_t k = 0; k < expected.frames.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const ExpectedFrame& frame = expected.frames[k];
        // Stops before the data comparison could read past the end of a short file.
        ASSERT_LE(position + 8 + frame.data.size(), file.size());
        EXPECT_EQ(codeAt(file, position), frame.id);
        EXPECT_EQ(u32At(file, position + 4), frame.data.size());
        EXPECT_TRUE(
            std::equal(frame.data.begin(), frame.data.end(), file.begin() + std::ptrdiff_t(position + 8)));
        const std::uint64_t entry = indexAt + 8 + 16 * k;
        EXPECT_EQ(codeAt(file, entry), frame.id);
        EXPECT_EQ(u32At(file, entry + 4), frame.key ? 0x10u : 0u);
        // Index offsets count from the "movi" code at 2044 and point at the chunk header, so the
        // first frame has offset 4.
        EXPECT_EQ(u32At(file, entry + 8), position - 2044);
        // The length in the index, like the one in the chunk, leaves out the pad byte.
        EXPECT_EQ(u32At(file, entry + 12), frame.data.size());
        position += 8 + frame.data.size();
        // A first frame of 491 bytes ends at 2048 + 8 + 491 = 2547; the pad byte moves the next
        // chunk to 2548.
        if (frame.data.size() % 2 != 0) {
            EXPECT_EQ(file[position], 0) << "pad byte";
            ++position;
        }
    }
    // Also holds without frames: the list size is then 4 and both values are 2048.
    EXPECT_EQ(position, indexAt) << "the index follows the last frame chunk";
    EXPECT_EQ(codeAt(file, indexAt), "idx1");
    EXPECT_EQ(u32At(file, indexAt + 4), 16 * expected.frames.size());
    EXPECT_EQ(indexAt + 8 + 16 * expected.frames.size(), file.size()) << "nothing follows the index";
}

struct WriterCase {
    const char* name;
    StreamDescription description;
    std::vector<ExpectedFrame> frames;
};

void PrintTo(const WriterCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class WriterLayout : public ::testing::TestWithParam<WriterCase> {};

// The file is examined only after `finish`, since the index and the final counts are not in place
// before it.
TEST_P(WriterLayout, FramesLandAtFixedOffsetsWithTheirIndex) {
    const WriterCase& param = GetParam();
    Bytes file;
    VectorSink sink(file);
    RecordingWriter writer(sink);
    ASSERT_TRUE(writer.begin(param.description).ok());
    for (const ExpectedFrame& frame : param.frames) {
        FourCC id;
        // The copy below takes as many characters as `id` has bytes, so a shorter string in a case
        // would be read past its end.
        ASSERT_EQ(frame.id.size(), id.bytes.size()) << frame.id;
        std::copy_n(frame.id.begin(), id.bytes.size(), id.bytes.begin());
        ASSERT_TRUE(writer.addFrame(id, frame.data, frame.key).ok());
    }
    ASSERT_TRUE(writer.finish().ok());
    EXPECT_EQ(writer.bytesWritten(), file.size());
    expectLayout(file, {param.description.microSecPerFrame, param.description.versionMajor,
                        param.description.versionMinor, param.description.prerollMs, param.frames});
}

// 2036 less RIFF, "hdrl" and "avih" (88), the "strl" list header (12), the
// "strh" chunk header (8), a 40-byte "strf" chunk (48) and the "JUNK" header (8).
constexpr std::size_t kLargestStreamHeader = 1872;

StreamDescription describe(std::uint32_t microSecPerFrame, std::uint8_t major, std::uint8_t minor,
                           std::uint32_t preroll, std::size_t strhSize = 0) {
    StreamDescription description;
    description.microSecPerFrame = microSecPerFrame;
    description.versionMajor = major;
    description.versionMinor = minor;
    description.prerollMs = preroll;
    // Size 0 means that the default stream header stays, not that an empty one is set.
    if (strhSize != 0) description.streamHeader = Bytes(strhSize, 0x5A);
    return description;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriterLayout,
    ::testing::Values(
        WriterCase{"no_frames", describe(66666, 1, 0, 0), {}},
        WriterCase{"one_odd_frame", describe(40000, 0, 9, 500), {{"00dc", pattern(7, 1), true}}},
        WriterCase{"odd_and_even_mixed",
                   describe(66666, 1, 0, 1000),
                   {{"00dc", pattern(491, 2), true},
                    {"00dc", pattern(490, 3), false},
                    {"00db", pattern(1, 4), false},
                    {"00dc", pattern(0, 5), true},
                    {"00dc", pattern(3001, 6), false}}},
        // An odd "strh" is padded; the "JUNK" chunk still ends at 2036.
        WriterCase{"odd_stream_header", describe(1000, 1, 0, 0, 57), {{"00db", pattern(64, 7), true}}},
        // The largest stream chunks that leave room for the "JUNK" header.
        WriterCase{"header_region_full",
                   describe(33333, 1, 0, 0, kLargestStreamHeader),
                   {{"00dc", pattern(10, 8), true}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(BuilderLayout, DefaultsMakeAValidRecording) {
    const RecordingPlan plan;
    // Spells out the plan's default period, version and preroll as literals, so a changed default
    // fails here.
    Expected expected{66666, 1, 0, 0, {}};
    for (std::size_t k = 0; k < plan.frames.size(); ++k) {
        expected.frames.push_back({"00dc", frameData(plan.frames[k], k), plan.frames[k].keyFrame});
    }
    ASSERT_TRUE(expected.frames.front().key);
    const Bytes file = buildRecording(plan);
    expectLayout(file, expected);
    EXPECT_EQ(u32At(file, 64), 320u);
    EXPECT_EQ(u32At(file, 68), 240u);
    // Duration plus preroll reaches a whole second.
    EXPECT_GE(plan.frames.size() * (66666 / 1000), 1000u);
}

TEST(WriterLayout, StreamCountsAreCorrectedOnFinish) {
    Bytes file;
    VectorSink sink(file);
    RecordingWriter writer(sink);
    ASSERT_TRUE(writer.begin(StreamDescription{}).ok());
    ASSERT_TRUE(writer.addFrame("00dc", pattern(300, 1), true).ok());
    ASSERT_TRUE(writer.addFrame("00dc", pattern(1201, 2), false).ok());
    ASSERT_TRUE(writer.finish().ok());
    EXPECT_EQ(codeAt(file, 108), "vids");
    EXPECT_EQ(u32At(file, 108 + 32), 2u) << "strh dwLength";
    // The larger frame has 1201 bytes and counts with its pad byte, hence 1202.
    EXPECT_EQ(u32At(file, 108 + 36), 1202u) << "strh dwSuggestedBufferSize";
    EXPECT_EQ(writer.frameCount(), 2u);
    EXPECT_EQ(writer.keyFrameCount(), 1u);
}

}  // namespace
}  // namespace zevr::writer
