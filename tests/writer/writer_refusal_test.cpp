// What cannot become a recording is refused with a status, and the writer
// stays refused.

#include <gtest/gtest.h>

#include <vector>

#include "zevr/writer/recording_writer.h"

namespace zevr::writer {
namespace {

// Keeps only the length, so that gigabytes can be written without memory.
class CountingSink final : public ByteSink {
public:
    // Accepts everything and drops the content, so tests with this sink can check lengths and
    // statuses but no bytes.
    bool append(std::span<const std::uint8_t> bytes) override {
        size += bytes.size();
        return true;
    }
    // Succeeds only for a range that lies wholly within what has been appended, so patching beyond
    // the end would surface as a sink failure.
    bool patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        return offset + bytes.size() <= size;
    }
    std::uint64_t size = 0;
};

// `capacity_` is the room still left. An append that does not fit is refused whole and uses up
// nothing, so a smaller one after it could still succeed.
class FailingSink final : public ByteSink {
public:
    explicit FailingSink(std::uint64_t capacity) : capacity_(capacity) {}
    bool append(std::span<const std::uint8_t> bytes) override {
        if (bytes.size() > capacity_) return false;
        capacity_ -= bytes.size();
        return true;
    }
    // Patches take no room, which leaves `append` as the only source of failure.
    bool patch(std::uint64_t, std::span<const std::uint8_t>) override { return true; }

private:
    std::uint64_t capacity_;
};

StreamDescription withStreamHeader(std::size_t size) {
    StreamDescription description;
    description.streamHeader.assign(size, 1);
    return description;
}

StreamDescription withPeriod(std::uint32_t microSecPerFrame) {
    StreamDescription description;
    description.microSecPerFrame = microSecPerFrame;
    return description;
}

// `expected` is `WriteError::None` for the cases just inside a limit, so both sides of each limit
// go through the same test.
struct BeginCase {
    const char* name;
    StreamDescription description;
    WriteError expected;
};

void PrintTo(const BeginCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class BeginRefusal : public ::testing::TestWithParam<BeginCase> {};

TEST_P(BeginRefusal, RefusesHeadersThatCannotBeARecording) {
    CountingSink sink;
    RecordingWriter writer(sink);
    // The message is printed with a mismatch, as the error value alone says little.
    const WriteStatus status = writer.begin(GetParam().description);
    EXPECT_EQ(status.error, GetParam().expected) << status.message;
    if (!status.ok()) {
        EXPECT_FALSE(status.message.empty());
        EXPECT_EQ(sink.size, 0u) << "nothing is written for a refused header";
        // The first refusal sticks: later calls repeat its error instead of reporting
        // `WrongOrder`, though `begin` never succeeded.
        EXPECT_EQ(writer.addFrame("00dc", std::vector<std::uint8_t>(4), true).error, GetParam().expected);
        EXPECT_EQ(writer.finish().error, GetParam().expected);
    }
}

// A stream header of 1873 bytes pads to 1874, so the stream chunks end at 2030 and the 8-byte
// "JUNK" header would reach 2038, past the 2036 where the frame list has to start. With 1872 it
// ends exactly there. For the period, 1000 is the smallest value accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, BeginRefusal,
    ::testing::Values(BeginCase{"header_fills_region", withStreamHeader(1872), WriteError::None},
                      // Padded to 1874: no room left for the "JUNK" chunk header.
                      BeginCase{"header_one_byte_over", withStreamHeader(1873), WriteError::HeaderTooLarge},
                      BeginCase{"header_far_over", withStreamHeader(4000), WriteError::HeaderTooLarge},
                      BeginCase{"period_1000", withPeriod(1000), WriteError::None},
                      BeginCase{"period_999", withPeriod(999), WriteError::FramePeriodTooShort},
                      BeginCase{"period_0", withPeriod(0), WriteError::FramePeriodTooShort}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct FrameCase {
    const char* name;
    std::size_t length;
    FourCC id;
    WriteError expected;
};

void PrintTo(const FrameCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class FrameRefusal : public ::testing::TestWithParam<FrameCase> {};

// A refused frame must leave neither bytes nor a count behind, and it also spoils the recording:
// `finish` returns the frame's error.
TEST_P(FrameRefusal, RefusesFramesThatCannotBeSent) {
    CountingSink sink;
    RecordingWriter writer(sink);
    ASSERT_TRUE(writer.begin(StreamDescription{}).ok());
    const std::vector<std::uint8_t> data(GetParam().length, 0x77);
    // `begin` has already written the header, so the length is compared with this value and not
    // with 0.
    const std::uint64_t before = sink.size;
    EXPECT_EQ(writer.addFrame(GetParam().id, data, true).error, GetParam().expected);
    if (GetParam().expected == WriteError::None) {
        EXPECT_TRUE(writer.finish().ok());
    } else {
        EXPECT_EQ(sink.size, before) << "a refused frame writes nothing";
        EXPECT_EQ(writer.frameCount(), 0u);
        EXPECT_EQ(writer.finish().error, GetParam().expected);
    }
}

// The limit of 32112150 applies to the padded length: 32112151 is refused because it pads to
// 32112152. The id is judged as a whole, so "01dc" is refused although "00dc" is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameRefusal,
    ::testing::Values(FrameCase{"largest_even", 32112150, "00dc", WriteError::None},
                      // 32112149 plus its pad byte is exactly the limit.
                      FrameCase{"largest_odd", 32112149, "00db", WriteError::None},
                      FrameCase{"one_above", 32112151, "00dc", WriteError::FrameTooLarge},
                      FrameCase{"even_above", 32112152, "00dc", WriteError::FrameTooLarge},
                      FrameCase{"audio_chunk", 10, "01wb", WriteError::BadChunkId},
                      FrameCase{"other_stream_video", 10, "01dc", WriteError::BadChunkId}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Frames of 32,000,000 bytes, then one sized so that the finished file would be
// `finalLength` bytes long: 2048 header bytes, the chunks and an index of 16
// bytes per frame behind an 8-byte chunk header.
WriteError writeUpTo(std::uint64_t finalLength, std::uint64_t& written) {
    constexpr std::uint64_t kBig = 32000000;
    const std::uint64_t fullFrames = 134;
    // Header, 134 full chunks, the last chunk's header, 135 index entries and the index header
    // come to 4288005296 bytes. For a file of 4 GiB that leaves a last frame of 6962000 bytes,
    // well under the limit for a single frame.
    const std::uint64_t used = 2048 + fullFrames * (8 + kBig) + 8 + 16 * (fullFrames + 1) + 8;
    const std::uint64_t lastLength = finalLength - used;

    CountingSink sink;
    RecordingWriter writer(sink);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(writer.begin(StreamDescription{}).ok());
    const std::vector<std::uint8_t> big(kBig, 0);
    for (std::uint64_t k = 0; k < fullFrames; ++k) EXPECT_TRUE(writer.addFrame("00dc", big, k == 0).ok());
    const std::vector<std::uint8_t> last(lastLength, 0);
    WriteStatus status = writer.addFrame("00dc", last, false);
    // `finish` runs only after an accepted last frame, so the returned error is that of whichever
    // step refused first.
    if (status.ok()) status = writer.finish();
    // Set on refusal too, so the caller can check how much reached the sink.
    written = sink.size;
    return status.error;
}

// Chunks are padded to even lengths, so 2^32 - 2 is the largest size below 4 GiB that this layout
// can reach; the last frame then has 6961998 bytes.
TEST(OutputLimit, AFileJustBelow4GiBIsWritten) {
    std::uint64_t written = 0;
    EXPECT_EQ(writeUpTo((std::uint64_t{1} << 32) - 2, written), WriteError::None);
    EXPECT_EQ(written, (std::uint64_t{1} << 32) - 2);
}

// Two bytes more than the accepted case. The refusal may come from the frame or from `finish`; the
// sink must stay below 4 GiB either way.
TEST(OutputLimit, AFrameThatWouldMakeTheFileReach4GiBIsRefused) {
    std::uint64_t written = 0;
    EXPECT_EQ(writeUpTo(std::uint64_t{1} << 32, written), WriteError::OutputTooLarge);
    EXPECT_LT(written, std::uint64_t{1} << 32);
}

TEST(SinkFailure, ReportedAsAStatus) {
    // Room for the 2048 header bytes, so `begin` succeeds, but the 952 bytes left cannot take a
    // frame of 2000.
    FailingSink sink(3000);
    RecordingWriter writer(sink);
    ASSERT_TRUE(writer.begin(StreamDescription{}).ok());
    EXPECT_EQ(writer.addFrame("00dc", std::vector<std::uint8_t>(2000, 1), true).error,
              WriteError::SinkFailed);
    // The failure is remembered: `finish` reports it again instead of trying to close the file.
    EXPECT_EQ(writer.finish().error, WriteError::SinkFailed);
}

TEST(Order, FramesBeforeBeginAndAfterFinishAreRefused) {
    CountingSink sink;
    RecordingWriter early(sink);
    EXPECT_EQ(early.addFrame("00dc", std::vector<std::uint8_t>(2), true).error, WriteError::WrongOrder);

    RecordingWriter late(sink);
    ASSERT_TRUE(late.begin(StreamDescription{}).ok());
    // A recording without frames may be finished, so the error below comes from the order of calls
    // alone.
    ASSERT_TRUE(late.finish().ok());
    EXPECT_EQ(late.addFrame("00dc", std::vector<std::uint8_t>(2), true).error, WriteError::WrongOrder);
}

}  // namespace
}  // namespace zevr::writer
