// The decisions taken before any byte is written.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "clock_drift.h"
#include "conversion.h"
#include "format_version.h"
#include "temporary_name.h"

namespace zevr::mux {
namespace {

// Makes one stream per type, so a type's place in the list, counted from 0, is its stream number.
HeaderList streamsOfTypes(std::initializer_list<const char*> types) {
    HeaderList headers;
    for (const char* type : types) {
        StreamEntry entry;
        // Copies exactly four characters and no terminator, so each type given must have at least
        // four.
        for (std::size_t i = 0; i < 4; ++i) entry.header.type.bytes[i] = static_cast<std::uint8_t>(type[i]);
        headers.streams.push_back(entry);
    }
    return headers;
}

// An empty request asks for the first video stream. An empty choice means that an error is
// expected, and only then is the message compared.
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
    // Success and expectation must agree before either is unwrapped: past this point a successful
    // result also has an expected number to compare with.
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

// The expected period is scale * 1,000,000 / rate, rounded to the nearest microsecond. For 1001 /
// 30000 that is 33366.67, hence 33367; for 1 / 3 it is 333333.3, hence 333333.
struct PeriodCase {
    const char* name;
    // Used only when the stream's scale or rate is 0, which would otherwise give a zero period or
    // a division by zero. The first case sets it to 100000 to show that a usable stream rate wins.
    std::uint32_t mainPeriod;
    std::uint32_t scale;
    std::uint32_t rate;
    // Held at 0xFFFFFFFF when the result needs more than 32 bits, as 0xFFFFFFFF seconds per frame
    // does once turned into microseconds.
    std::uint32_t period;
};

void PrintTo(const PeriodCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class FramePeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(FramePeriod, IsTheStreamsRateRoundedElseTheMainHeaders) {
    AviStreamHeader stream;
    stream.scale = GetParam().scale;
    stream.rate = GetParam().rate;
    EXPECT_EQ(microSecPerFrameOf(AviMainHeader{.microSecPerFrame = GetParam().mainPeriod}, stream),
              GetParam().period);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramePeriod,
                         ::testing::Values(PeriodCase{"stream_over_main_header", 100000, 1, 25, 40000},
                                           PeriodCase{"ntsc_rounded_up", 33366, 1001, 30000, 33367},
                                           PeriodCase{"fifteen_rounded_up", 66666, 1, 15, 66667},
                                           PeriodCase{"rounded_down", 0, 1, 3, 333333},
                                           PeriodCase{"no_rate", 40000, 1, 0, 40000},
                                           PeriodCase{"no_scale", 40000, 0, 25, 40000},
                                           PeriodCase{"nothing_known", 0, 0, 0, 0},
                                           PeriodCase{"too_long_for_32_bits", 0, 0xFFFFFFFF, 1, 0xFFFFFFFF}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Builds a 40-byte bitmap header with only the size filled in: width at bytes 4 to 7 and height at
// 8 to 11, low byte first.
std::vector<std::uint8_t> bitmapInfoOfSize(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> info(40, 0);
    for (int i = 0; i < 4; ++i) {
        info[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (8 * i));
        // Going through an unsigned value keeps the two's complement bits of a negative height:
        // -240 is 0xFFFFFF10 and is stored as 10 FF FF FF.
        info[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
    }
    return info;
}

TEST(PictureSize, IsTheStreamFormatsElseTheMainHeaders) {
    const AviMainHeader main{.width = 160, .height = 120};
    StreamEntry stream;
    stream.format = bitmapInfoOfSize(320, 240);
    EXPECT_EQ(pictureSizeOf(main, stream), (std::pair<std::uint32_t, std::uint32_t>{320, 240}));
    // A negative height only says that the rows run from top to bottom; the picture is still 240
    // high.
    stream.format = bitmapInfoOfSize(320, -240);
    EXPECT_EQ(pictureSizeOf(main, stream), (std::pair<std::uint32_t, std::uint32_t>{320, 240})) << "top-down";
    // A size of zero counts as unknown, so the main header's 160x120 takes over.
    stream.format = bitmapInfoOfSize(0, 0);
    EXPECT_EQ(pictureSizeOf(main, stream), (std::pair<std::uint32_t, std::uint32_t>{160, 120}));
    // Six bytes end in the middle of the width field, so nothing may be read from this format.
    stream.format.resize(6);
    EXPECT_EQ(pictureSizeOf(main, stream), (std::pair<std::uint32_t, std::uint32_t>{160, 120}))
        << "no format";
}

AviStreamHeader streamOfLength(std::uint32_t length) {
    AviStreamHeader stream;
    stream.length = length;
    return stream;
}

// The stream's own length wins over the main header's total, which serves only when that length is
// 0. A length of 0x40000000 with no total is not believed and gives 0, the value for "no count
// announced".
TEST(AnnouncedFrames, StreamLengthElseTotalAndNoneWhenNeverFinished) {
    EXPECT_EQ(announcedFrames(AviMainHeader{.totalFrames = 20}, streamOfLength(50)), 50u);
    EXPECT_EQ(announcedFrames(AviMainHeader{.totalFrames = 20}, streamOfLength(0)), 20u);
    EXPECT_EQ(announcedFrames(AviMainHeader{}, streamOfLength(0x40000000)), 0u);
}

TEST(CutInput, WarnsWithTheEndAndTheFramesKeptOrRefusesUnderStrict) {
    AviStructure avi;
    FrameTable table;
    table.frames.resize(74);
    // Holding 74 frames of 75 announced is not enough for a warning: without a cut, frames past
    // the end or an unfinished mark, both functions stay silent.
    EXPECT_FALSE(cutWarning(avi, table, 5000, 75));
    EXPECT_FALSE(cutRefusal(avi, table, 5000));

    // The structure itself is whole here; only the index reaches too far, so the messages speak of
    // the index and not of a cut.
    table.framesPastEnd = 1;
    EXPECT_EQ(
        cutWarning(avi, table, 5000, 75),
        "the index points past the end of the input at byte 5000: converting the 74 whole frames of the 75 "
        "that the headers announce");
    EXPECT_EQ(cutRefusal(avi, table, 5000), "the index lists 1 frame past the end of the input at byte 5000");

    // The end is 8 + 0xFFFFFFFF, a chunk header and the largest 32-bit size, so it has to be held
    // in 64 bits. The frame past the end is still counted in the table, yet the cut now decides
    // both messages.
    avi.cut = InputCut{"the RIFF chunk", 4294967303u};
    // A single frame checks the singular wording, and the announced count of 0 below replaces "of
    // the 75" with the remark that no count is given.
    table.frames.resize(1);
    EXPECT_EQ(
        cutWarning(avi, table, 5000, 0),
        "the input is cut short at byte 5000: converting the 1 whole frame (the headers announce no frame "
        "count: the file was never finished)");
    EXPECT_EQ(cutRefusal(avi, table, 5000),
              "input is cut short at byte 5000: the RIFF chunk runs to byte 4294967303");
}

// An unfinished file need not be cut: its sizes are wrong, but its frames may all be there. It
// therefore has its own wording, with the reason quoted from the structure.
TEST(UnfinishedInput, WarnsLikeACutAndIsRefusedUnderStrict) {
    AviStructure avi;
    avi.unfinished = "the RIFF chunk gives a size of 0 bytes";
    FrameTable table;
    table.frames.resize(129);
    EXPECT_EQ(
        cutWarning(avi, table, 90000, 0),
        "the input was never finished (the RIFF chunk gives a size of 0 bytes): converting the 129 whole "
        "frames (the headers announce no frame count)");
    EXPECT_EQ(cutRefusal(avi, table, 90000),
              "the input was never finished: the RIFF chunk gives a size of 0 bytes");
    // With both set, the refusal names the cut and leaves out the unfinished sizes.
    avi.cut = InputCut{"the \"00dc\" chunk at byte 800", 900};
    EXPECT_EQ(cutRefusal(avi, table, 850),
              "input is cut short at byte 850: the \"00dc\" chunk at byte 800 runs to byte 900")
        << "a cut is the first thing to hear about";
}

// Only the flags matter to these tests, so every frame shares offset 0 and length 10.
std::vector<SourceFrame> framesWithKeys(std::initializer_list<bool> keys) {
    std::vector<SourceFrame> frames;
    for (const bool key : keys) frames.push_back({0, 10, key});
    return frames;
}

// The first frame's flag is left out of the decision, because a first frame is taken as a key
// frame anyway. With two or more frames, at least one after the first must be marked for the
// index's flags to count.
TEST(IndexKeyFlags, AnIndexMarkingNoFrameButTheFirstCarriesNone) {
    EXPECT_FALSE(carriesKeyFlags(framesWithKeys({false, false, false})));
    EXPECT_FALSE(carriesKeyFlags(framesWithKeys({true, false, false})));
    EXPECT_TRUE(carriesKeyFlags(framesWithKeys({true, false, true})));
    EXPECT_TRUE(carriesKeyFlags(framesWithKeys({false, true})));
    EXPECT_TRUE(carriesKeyFlags(framesWithKeys({true}))) << "one frame: nothing to tell";
    // An empty list also counts as carrying flags, so it gives no cause to distrust the index.
    EXPECT_TRUE(carriesKeyFlags({}));
}

// True means that key frames are decided by the codec's test and not by the index. The index is
// believed only if it carries usable flags and the codec does not make every frame a key frame.
TEST(IndexKeyFlags, DecideWhetherTheFramesDataAreRead) {
    FrameTable indexed;
    indexed.source = FrameSource::Idx1;
    indexed.frames = framesWithKeys({true, false, false});
    std::vector<std::string> notes;
    // The flags are just as useless here as in the next call, but no note is added because this
    // codec never needs them.
    EXPECT_TRUE(keysFromContent(indexed, KeyFrameTest::EveryFrame, notes)) << "an intra-only codec";
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(keysFromContent(indexed, KeyFrameTest::IntraVop, notes));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("the index marks no frame after the first as a key frame"), std::string::npos);

    // Notes are appended to the caller's list, so it must be emptied for the last check to speak
    // of the calls below alone.
    notes.clear();
    indexed.frames = framesWithKeys({true, false, true});
    EXPECT_FALSE(keysFromContent(indexed, KeyFrameTest::IdrSlice, notes));
    EXPECT_TRUE(keysFromContent(indexed, KeyFrameTest::EveryFrame, notes));
    // The source keeps its default, which here stands for frames found without an index; the data
    // must then be read, and there are no index flags to complain about.
    FrameTable walked;
    walked.frames = framesWithKeys({true, false});
    EXPECT_TRUE(keysFromContent(walked, KeyFrameTest::IntraVop, notes));
    EXPECT_TRUE(notes.empty()) << "no index: nothing to say about its flags";
}

// Puts the codec's code at bytes 16 to 19 of a 40-byte bitmap header and the codec data straight
// behind it, from byte 40 on.
StreamEntry streamWithCodec(const char* code, std::vector<std::uint8_t> codecData = {}) {
    StreamEntry stream;
    stream.format.assign(40, 0);
    for (std::size_t i = 0; i < 4; ++i) stream.format[16 + i] = static_cast<std::uint8_t>(code[i]);
    stream.format.insert(stream.format.end(), codecData.begin(), codecData.end());
    return stream;
}

TEST(PictureSizeFromFrame, ReadsTheCodecsHeaderInTheFrameOrItsCodecData) {
    // ffmpeg's MPEG-4 video object layer of a 100x60 picture, and libx264's
    // sequence parameter set of the same picture (112x64 cropped).
    const std::vector<std::uint8_t> vol{0,    0,    1,    0x20, 0x00, 0xC4, 0x8D, 0x88,
                                        0x00, 0xCD, 0x03, 0x24, 0x07, 0x94, 0x43};
    const std::vector<std::uint8_t> sps{0x67, 0x64, 0x00, 0x0A, 0xAC, 0xD9, 0x47, 0x27, 0x9E,
                                        0xF0, 0x11, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00,
                                        0x03, 0x00, 0x32, 0x0F, 0x12, 0x25, 0x96};
    // The frame itself carries the layer header, so no codec data is needed.
    const auto found = pictureSizeFromFrame(streamWithCodec("XVID"), vol);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size, (PictureSize{100, 60}));
    EXPECT_EQ(found->header, "MPEG-4 video object layer header");
    // This frame holds just a picture start code (00 00 01 B6) and no layer header, so the size
    // can come only from the codec data.
    EXPECT_EQ(
        pictureSizeFromFrame(streamWithCodec("FMP4", vol), std::vector<std::uint8_t>{0, 0, 1, 0xB6, 0})->size,
        (PictureSize{100, 60}))
        << "the layer header in the format's codec data";

    // In this form each unit follows a start code, here 00 00 00 01, and the parameter set travels
    // inside the frame.
    std::vector<std::uint8_t> annexB{0, 0, 0, 1};
    annexB.insert(annexB.end(), sps.begin(), sps.end());
    EXPECT_EQ(pictureSizeFromFrame(streamWithCodec("H264"), annexB)->size, (PictureSize{100, 60}));
    // In the avcC record 0xFF ends in the bits for 4-byte unit lengths, 0xE1 gives one sequence
    // parameter set, and the two bytes after it give that set's length of 25.
    std::vector<std::uint8_t> avcC{1, 0x64, 0, 0x0A, 0xFF, 0xE1, 0, static_cast<std::uint8_t>(sps.size())};
    avcC.insert(avcC.end(), sps.begin(), sps.end());
    // A 4-byte length of 2, then a unit of type 5 (0x65 & 0x1F), an IDR slice. With no parameter
    // set in the frame, the avcC record has to supply the size.
    const std::vector<std::uint8_t> idrOnly{0, 0, 0, 2, 0x65, 0x88};
    EXPECT_EQ(pictureSizeFromFrame(streamWithCodec("AVC1", avcC), idrOnly)->size, (PictureSize{100, 60}))
        << "the parameter set in the avcC record";

    // A start-of-image marker and a baseline frame header, with height before width: 0x003C is 60
    // and 0x0064 is 100.
    const std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00,
                                         0x3C, 0x00, 0x64, 0x01, 0x01, 0x11, 0x00};
    EXPECT_EQ(pictureSizeFromFrame(streamWithCodec("MJPG"), jpeg)->header, "JPEG frame header");
    EXPECT_FALSE(pictureSizeFromFrame(streamWithCodec("MP42"), vol)) << "a codec whose headers are not read";
    // Behind the start code, 0x20 reads as a unit of type 0 in H.264 and not as a parameter set
    // (type 7), so no size is found.
    EXPECT_FALSE(pictureSizeFromFrame(streamWithCodec("H264"), vol));
}

TEST(PictureSizeFromFrame, IsWrittenIntoTheFormat) {
    // All four low bytes differ, so a swap of bytes or of width and height would show when the
    // size is read back.
    const auto format = formatWithPictureSize(std::vector<std::uint8_t>(40, 0), PictureSize{0x0102, 0x0304});
    EXPECT_EQ(decodePictureSize(format), (std::pair<std::uint32_t, std::uint32_t>{0x0102, 0x0304}));
    EXPECT_EQ(formatWithPictureSize(std::vector<std::uint8_t>(6, 0), PictureSize{1, 1}).size(), 6u)
        << "a format too short to hold the size is left alone";
}

// Every byte starts as 0xEE, so any byte that changes without need stands out. Initial frames sit
// at 16 to 19, the start at 28 to 31 and the length at 32 to 35, low byte first: 0x01020304
// becomes 4, 3, 2, 1.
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
    // The first field to correct begins at byte 16, just where this header ends, so it comes back
    // unchanged and no longer than it was.
    EXPECT_EQ(correctedStreamHeader(std::vector<std::uint8_t>(16, 1), 5), std::vector<std::uint8_t>(16, 1))
        << "fields past a short header are not invented";
}

std::vector<SourceFrame> framesOfLengths(std::initializer_list<std::uint32_t> lengths) {
    std::vector<SourceFrame> frames;
    for (std::uint32_t length : lengths) frames.push_back({0, length, false});
    return frames;
}

TEST(RecordingLength, HeaderChunksPadsAndIndex) {
    // With no frames there remain the 2048 bytes before the first chunk and the 8-byte header of
    // an empty index.
    EXPECT_EQ(recordingLength({}), 2048u + 8);
    // Each frame costs an 8-byte chunk header, its data padded to an even length, and 16 bytes of
    // index. The 3-byte frame is padded to 4, so both take 12 + 16 bytes and the total is 2112.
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

// Two limits are checked: 32112150 bytes for one frame, itself still allowed, and a whole
// recording that must stay below 2^32 bytes. The error names the offending frame by its place
// counted from 0.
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
    // The 8 and 16 are the last frame's own chunk header and index entry, which are not yet part
    // of the length. With 134 frames this comes to 4288005296.
    const std::uint64_t used = recordingLength(frames) + 8 + 16;
    // For a total of 2^32 the last frame gets 6962000 bytes, well within the limit for one frame.
    // The total must be even, or padding would push the output one byte past it, and no smaller
    // than what is used, or the unsigned difference would wrap.
    frames.push_back({0, static_cast<std::uint32_t>(total - used), false});
    return frames;
}

// Padding keeps every recording even in length, so 2^32 - 2 is the largest that can be accepted.
// The odd frame of 32112149 bytes is padded to exactly the frame limit and passes.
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

// An empty version means that the text must be refused: a part missing, a third part, a sign,
// letters, or a number above 255, which does not fit in a byte.
struct VersionCase {
    const char* text;
    std::optional<std::pair<int, int>> version;
};

// The quotes keep the empty text visible in failure output.
void PrintTo(const VersionCase& testCase, std::ostream* out) {
    *out << '"' << testCase.text << '"';
}

class FormatVersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FormatVersionText, IsMajorDotMinorOfBytes) {
    const auto version = parseFormatVersion(GetParam().text);
    // Stops the test on disagreement, so the expected pair is known to exist when it is read
    // below.
    ASSERT_EQ(version.has_value(), GetParam().version.has_value());
    if (version) {
        EXPECT_EQ(version->major, GetParam().version->first);
        EXPECT_EQ(version->minor, GetParam().version->second);
    }
}

// The cases go by number, since texts such as "1.0" hold characters that GoogleTest does not allow
// in test names.
INSTANTIATE_TEST_SUITE_P(Cases, FormatVersionText,
                         ::testing::Values(VersionCase{"1.0", std::pair{1, 0}},
                                           VersionCase{"0.255", std::pair{0, 255}},
                                           VersionCase{"2.7", std::pair{2, 7}}, VersionCase{"1", {}},
                                           VersionCase{"1.256", {}}, VersionCase{"-1.0", {}},
                                           VersionCase{"1.0.0", {}}, VersionCase{".5", {}},
                                           VersionCase{"a.b", {}}, VersionCase{"", {}}));

// Every minor version of 0 is playable, but of major version 1 only 1.0 is; the pairs stand on
// both sides of each border.
TEST(PlayableVersion, IsAny0xOr10) {
    for (const auto& [major, minor, playable] :
         {std::tuple{0, 0, true}, std::tuple{0, 9, true}, std::tuple{0, 255, true}, std::tuple{1, 0, true},
          std::tuple{1, 1, false}, std::tuple{1, 255, false}, std::tuple{2, 0, false},
          std::tuple{255, 0, false}}) {
        // The casts are required: braces do not allow an int variable to be narrowed to a byte.
        EXPECT_EQ(isPlayableVersion({static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor)}),
                  playable)
            << major << "." << minor;
    }
}

// The recording counts whole milliseconds, rounded down. At 33367 microseconds it counts 33 ms, so
// it plays 33.367 / 33 = 1.011 times as fast, and two hours last 7200 * 33 / 33.367 = 7121 s, or
// 1:58:41.
struct DriftCase {
    const char* name;
    // With scale and rate both 0, the frame rate in the text comes from the period instead:
    // 1,000,000 / 1500 = 666.667.
    std::uint32_t scale;
    std::uint32_t rate;
    std::uint32_t microSecPerFrame;
    const char* warning;  // empty: none
};

void PrintTo(const DriftCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class ClockDrift : public ::testing::TestWithParam<DriftCase> {};

TEST_P(ClockDrift, IsToldWhenTheFrameIsNotWholeMilliseconds) {
    const auto warning = clockDriftWarning(GetParam().scale, GetParam().rate, GetParam().microSecPerFrame);
    // No warning and an empty expectation compare as equal, which is how the whole-millisecond
    // cases of 40000 and 1000000 pass.
    EXPECT_EQ(warning.value_or(""), GetParam().warning);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockDrift,
    ::testing::Values(
        DriftCase{
            "ntsc", 1001, 30000, 33367,
            "29.97 frames/s: the recording counts 33 ms per frame (33.367 ms in the source), so it plays "
            "1.1 % fast: 1:58:41 for 2:00:00"},
        DriftCase{"fifteen", 1, 15, 66667,
                  "15 frames/s: the recording counts 66 ms per frame (66.667 ms in the source), so it plays "
                  "1.0 % fast: 1:58:48 for 2:00:00"},
        DriftCase{
            "main_header_only", 0, 0, 1500,
            "666.667 frames/s: the recording counts 1 ms per frame (1.500 ms in the source), so it plays "
            "50.0 % fast: 1:20:00 for 2:00:00"},
        DriftCase{"pal", 1, 25, 40000, ""}, DriftCase{"one_per_second", 1, 1, 1000000, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The dot in front and the ".XXXXXX" behind add 8 characters. If the result exceeds the room, the
// output's name loses its last 8, so the temporary name is as long as the output's: 248 characters
// keep 240.
struct NameCase {
    const char* name;
    std::string output;
    // The most characters a name may have here. It can be less than the output's own name, as with
    // 10 for the 14 of "recording.zevr"; the temporary name then also has 14.
    std::size_t room;
    std::string temporary;
};

void PrintTo(const NameCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class TemporaryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TemporaryName, FitsWhereTheOutputsNameFits) {
    const std::string name = temporaryName(GetParam().output, GetParam().room);
    EXPECT_EQ(name, GetParam().temporary);
    // States the rule apart from the exact names: the temporary name either fits the room or is no
    // longer than the output's name, so it adds no length problem that the output does not have
    // already.
    EXPECT_TRUE(name.size() <= GetParam().room || name.size() <= GetParam().output.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TemporaryName,
    ::testing::Values(
        NameCase{"short", "out.zevr", 255, ".out.zevr.XXXXXX"},
        NameCase{"just_fits", std::string(247, 'n'), 255, "." + std::string(247, 'n') + ".XXXXXX"},
        NameCase{"one_over", std::string(248, 'n'), 255, "." + std::string(240, 'n') + ".XXXXXX"},
        NameCase{"at_the_limit", std::string(255, 'n'), 255, "." + std::string(247, 'n') + ".XXXXXX"},
        NameCase{"path_room_left", "recording.zevr", 10, ".record.XXXXXX"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace zevr::mux
