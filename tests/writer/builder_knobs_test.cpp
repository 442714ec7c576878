// Each knob of the fixture builder breaks exactly the field it names.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "file_bytes.h"
#include "zevr/writer/recording_builder.h"

namespace zevr::writer {
namespace {

using testing::Bytes;
using testing::codeAt;
using testing::u32At;

// Each case pairs one edit of a default `RecordingPlan` with checks on the bytes built from the
// edited plan. The parameterised test builds both the edited and an untouched plan and hands the
// two files to the case, so that a check can also compare lengths or look up a position in the
// undisturbed file. Positions inside the index are derived from the size word at 2040, so they
// hold only while that word is correct. A separate test at the end ties the helpers that predict
// chunk offsets and frame content to the built file.
struct KnobCase {
    const char* name;
    std::function<void(RecordingPlan&)> change;
    std::function<void(const Bytes& file, const Bytes& plain)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `KnobCase`; without it a failure would show the raw bytes of the struct.
void PrintTo(const KnobCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class BuilderKnob : public ::testing::TestWithParam<KnobCase> {};

// `change` edits a plan that starts from the defaults, so a field that a case leaves alone has the
// same value in both builds.
TEST_P(BuilderKnob, ChangesOnlyWhatItNames) {
    const RecordingPlan plainPlan;
    RecordingPlan plan;
    GetParam().change(plan);
    GetParam().check(buildRecording(plan), buildRecording(plainPlan));
}

// Offset of the default index chunk.
std::uint64_t indexAt(const Bytes& file) {
    // The size word at 2040 counts from the "movi" code at 2044: a list without frames has size 4,
    // which puts the index at 2048. Not usable on a file whose size word was overridden.
    return 2044 + u32At(file, 2040);
}

// The lambda at the end makes each case's name part of the test name, so names must be unique and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuilderKnob,
    ::testing::Values(KnobCase{"signature", [](RecordingPlan& s) { s.signature = "zvr "; },
                               [](const Bytes& f, const Bytes&) { EXPECT_EQ(codeAt(f, 72), "zvr "); }},
                      KnobCase{"version_and_reserved_bytes",
                               [](RecordingPlan& s) {
                                   // The four bytes lie at 76 to 79 and are checked as one
                                   // little-endian word: 02 FF AB CD reads as 0xCDABFF02, so two
                                   // swapped bytes would show.
                                   s.versionMajor = 2;
                                   s.versionMinor = 255;
                                   s.reservedByte78 = 0xAB;
                                   s.reservedByte79 = 0xCD;
                               },
                               [](const Bytes& f, const Bytes&) { EXPECT_EQ(u32At(f, 76), 0xCDABFF02u); }},
                      KnobCase{"preroll_period_size",
                               [](RecordingPlan& s) {
                                   s.prerollMs = 1500;
                                   // `RecordingWriter` refuses a period below 1000; the builder
                                   // has to write it as given, so that such files can be made.
                                   s.microSecPerFrame = 999;
                                   s.width = 7;
                                   s.height = 9;
                               },
                               [](const Bytes& f, const Bytes&) {
                                   EXPECT_EQ(u32At(f, 80), 1500u);
                                   EXPECT_EQ(u32At(f, 32), 999u);
                                   EXPECT_EQ(u32At(f, 64), 7u);
                                   EXPECT_EQ(u32At(f, 68), 9u);
                               }},
                      KnobCase{"total_frames_and_riff_size",
                               [](RecordingPlan& s) {
                                   s.totalFramesOverride = 300;
                                   s.riffSizeOverride = 1000000;
                               },
                               [](const Bytes& f, const Bytes& plain) {
                                   EXPECT_EQ(u32At(f, 48), 300u);
                                   EXPECT_EQ(u32At(f, 4), 1000000u);
                                   // Both overrides replace a stored number only; the same length
                                   // as the plain file shows that no frames were added or removed
                                   // to match them.
                                   EXPECT_EQ(f.size(), plain.size());
                               }},
                      KnobCase{"frame_chunk_id_and_size_word",
                               [](RecordingPlan& s) {
                                   // The writer refuses this chunk id, while the builder must let
                                   // it through.
                                   s.frames[1].chunkId = "01wb";
                                   s.frames[1].chunkSizeOverride = 5;
                               },
                               [](const Bytes& f, const Bytes&) {
                                   // The first default frame has 100 bytes, an even number, so no
                                   // pad byte comes between its data and the second chunk.
                                   const std::size_t second = 2048 + 8 + 100;
                                   EXPECT_EQ(codeAt(f, second), "01wb");
                                   EXPECT_EQ(u32At(f, second + 4), 5u);
                                   // Skips the 8-byte index header and entry 0 (16 bytes), then
                                   // goes to the length field at 12 within entry 1. It stays 137
                                   // although the chunk's own size word now says 5.
                                   EXPECT_EQ(u32At(f, indexAt(f) + 8 + 16 + 12), 137u)
                                       << "the index keeps the real length";
                               }},
                      KnobCase{"explicit_frame_data",
                               [](RecordingPlan& s) {
                                   // Replaces the whole default list, so the single chunk starts
                                   // at 2048 with its size at 2052 and its data at 2056.
                                   s.frames = {FramePlan{}};
                                   s.frames[0].data = {1, 2, 3};
                                   s.frames[0].keyFrame = true;
                               },
                               [](const Bytes& f, const Bytes&) {
                                   EXPECT_EQ(u32At(f, 2052), 3u);
                                   // Three data bytes and a zero pad byte fill 2056 to 2059. The
                                   // size word still says 3, and the index follows at 2060.
                                   EXPECT_EQ(u32At(f, 2056), 0x00030201u) << "data and pad byte";
                                   EXPECT_EQ(codeAt(f, 2060), "idx1");
                               }},
                      KnobCase{"movi_size_moves_nothing", [](RecordingPlan& s) { s.moviSizeOverride = 12; },
                               [](const Bytes& f, const Bytes& plain) {
                                   EXPECT_EQ(u32At(f, 2040), 12u);
                                   // The index is located through the plain file, because
                                   // `indexAt(f)` would follow the false size to 2044 + 12 = 2056.
                                   EXPECT_EQ(codeAt(f, 2044 + u32At(plain, 2040)), "idx1");
                               }},
                      KnobCase{"index_id_and_size",
                               [](RecordingPlan& s) {
                                   s.indexId = "idx2";
                                   s.indexSizeOverride = 0xFFFFFFFF;
                               },
                               [](const Bytes& f, const Bytes& plain) {
                                   EXPECT_EQ(codeAt(f, indexAt(f)), "idx2");
                                   // `u32At` returns a 64-bit value with all bits set when it
                                   // reads past the end. That differs from 0xFFFFFFFF, so this
                                   // passes only if the four bytes are really there.
                                   EXPECT_EQ(u32At(f, indexAt(f) + 4), 0xFFFFFFFFu);
                                   EXPECT_EQ(f.size(), plain.size());
                               }},
                      KnobCase{"short_index", [](RecordingPlan& s) { s.indexEntryCount = 3; },
                               [](const Bytes& f, const Bytes&) {
                                   // Three entries of 16 bytes make 48, and the file must end
                                   // right after them: the size word and the entries written
                                   // shrink together.
                                   EXPECT_EQ(u32At(f, indexAt(f) + 4), 48u);
                                   EXPECT_EQ(f.size(), indexAt(f) + 8 + 48);
                               }},
                      KnobCase{"index_entry_fields",
                               [](RecordingPlan& s) {
                                   s.frames[2].indexOffset = 4;
                                   s.frames[2].indexLength = 1;
                                   s.frames[2].indexFlags = 0x01;
                               },
                               [](const Bytes& f, const Bytes&) {
                                   // Entry 2 starts 2 * 16 = 32 bytes after the 8-byte index
                                   // header. Within an entry the flags are at 4, the offset at 8
                                   // and the length at 12.
                                   const std::uint64_t entry = indexAt(f) + 8 + 32;
                                   EXPECT_EQ(u32At(f, entry + 4), 0x01u);
                                   EXPECT_EQ(u32At(f, entry + 8), 4u);
                                   EXPECT_EQ(u32At(f, entry + 12), 1u);
                               }},
                      KnobCase{"truncation", [](RecordingPlan& s) { s.truncateAt = 2040; },
                               [](const Bytes& f, const Bytes& plain) {
                                   // Must be an ASSERT: the comparison below takes its length from
                                   // `f` alone and would run past the end of `plain` if `f` were
                                   // the longer one.
                                   ASSERT_EQ(f.size(), 2040u);
                                   EXPECT_TRUE(std::equal(f.begin(), f.end(), plain.begin()));
                               }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(BuilderFrames, OffsetsAndGeneratedContentMatchTheFile) {
    const RecordingPlan plan;
    const Bytes file = buildRecording(plan);
    const auto offsets = frameChunkOffsets(plan);
    // The loop indexes `plan.frames` by the offsets' count, so a mismatch has to stop the test
    // here.
    ASSERT_EQ(offsets.size(), plan.frames.size());
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        // Generated content depends on the frame's number as well as its plan, so `k` must be the
        // frame's position in the list.
        const Bytes data = frameData(plan.frames[k], k);
        // An offset names the start of the chunk header: the size word is 4 bytes in, the data 8
        // bytes in.
        EXPECT_EQ(u32At(file, offsets[k] + 4), data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + offsets[k] + 8)) << "frame " << k;
    }
    EXPECT_NE(frameData(plan.frames[0], 0), frameData(plan.frames[0], 1)) << "frames differ by number";
}

}  // namespace
}  // namespace zevr::writer
