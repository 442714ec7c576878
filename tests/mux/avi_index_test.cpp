// idx1 and OpenDML indexes decode within their bytes; frames of the chosen
// stream come out with their key-frame flags.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "avi_index.h"
#include "fixture_bytes.h"
#include "frame_table.h"

namespace zevr::mux {
namespace {

using testing::Fixture;

// The body is 34 bytes: two 16-byte entries of id, flags, offset and length, then 2 bytes too few
// for a third, so 34 / 16 gives 2 entries.
TEST(Idx1, DecodesWholeEntriesOnly) {
    const auto body = Fixture()
                          .code("00dc")
                          .u32(0x10)
                          .u32(4)
                          .u32(100)
                          .code("01wb")
                          .u32(0)
                          .u32(112)
                          .u32(7)
                          .raw({1, 2})
                          .bytes;
    const auto entries = decodeIdx1(body);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, FourCC("00dc"));
    EXPECT_EQ(entries[0].flags, 0x10u);
    EXPECT_EQ(entries[0].offset, 4u);
    EXPECT_EQ(entries[0].length, 100u);
    EXPECT_EQ(entries[1].id, FourCC("01wb"));
    EXPECT_EQ(entries[1].offset, 112u);
    // One byte short of a single entry gives an empty list, not an error.
    EXPECT_TRUE(decodeIdx1(Fixture().zeros(15).bytes).empty());
}

// The origin is what must be added to an entry's offset to get a file position. It is the first
// chunk's offset less the first entry's: 5754 - 4 = 5750, or 5754 - 5754 = 0 when entries already
// hold file positions.
struct OriginCase {
    const char* name;
    std::uint32_t firstEntryOffset;
    std::uint64_t firstChunkOffset;
    // Empty when the first entry lies beyond the first chunk, as 5754 - 9000 would fall below
    // zero.
    std::optional<std::uint64_t> origin;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the type; it names the case in failure output.
void PrintTo(const OriginCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class Idx1Origin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(Idx1Origin, TellsAbsoluteFromRelativeByTheFirstChunk) {
    const OriginCase& param = GetParam();
    EXPECT_EQ(idx1Origin(param.firstEntryOffset, param.firstChunkOffset), param.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Idx1Origin,
    // The "movi" list type at 5750, its first chunk at 5754 or, behind a "JUNK" chunk, 5774.
    ::testing::Values(OriginCase{"relative_to_movi", 4, 5754, 5750}, OriginCase{"absolute", 5754, 5754, 0},
                      OriginCase{"relative_after_junk", 24, 5774, 5750},
                      // Offsets counted from elsewhere are lined up with the first chunk.
                      OriginCase{"from_movi_list_header", 12, 5754, 5742},
                      OriginCase{"beyond_the_first_chunk", 9000, 5754, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Builds a 24-byte header and 16 bytes per entry. The count in the header and the number of
// entries written are separate parameters, so a test can make them disagree.
std::vector<std::uint8_t> superIndex(std::uint16_t longsPerEntry, std::uint8_t type, std::uint32_t inUse,
                                     std::size_t entriesWritten) {
    Fixture body;
    body.u16(longsPerEntry).raw({0, type}).u32(inUse).code("00dc").zeros(12);
    for (std::size_t k = 0; k < entriesWritten; ++k) body.u64(0x100000000ull * k + 5000).u32(2000).u32(30);
    return body.bytes;
}

TEST(SuperIndex, ListsTheStandardIndexesInUse) {
    // ffmpeg reserves more entries than it fills.
    const auto entries = decodeSuperIndex(superIndex(4, 0, 2, 4));
    ASSERT_TRUE(entries) << entries.error();
    ASSERT_EQ(entries->size(), 2u);
    // Entry 1 lies above 4 GiB, so an offset cut to 32 bits would come out as 5000 and fail here.
    EXPECT_EQ((*entries)[1].offset, 0x100000000ull + 5000);
    EXPECT_EQ((*entries)[1].size, 2000u);
    EXPECT_EQ((*entries)[1].duration, 30u);
}

TEST(SuperIndex, RefusesWhatItCannotHold) {
    EXPECT_FALSE(decodeSuperIndex(superIndex(4, 0, 3, 2)));
    // In 32-bit arithmetic 24 + 16 * 0xFFFFFFFF wraps to 8, which would seem to fit the 40 bytes
    // given.
    EXPECT_FALSE(decodeSuperIndex(superIndex(4, 0, 0xFFFFFFFF, 1)));
    EXPECT_FALSE(decodeSuperIndex(superIndex(2, 0, 1, 1))) << "entry size of a standard index";
    EXPECT_FALSE(decodeSuperIndex(superIndex(4, 1, 1, 1))) << "index of chunks";
    // The header alone takes 24 bytes.
    EXPECT_FALSE(decodeSuperIndex(Fixture().zeros(23).bytes));
}

// Entries are 8 bytes here: a 32-bit offset counted from the 64-bit base, and a size whose top bit
// is a flag.
std::vector<std::uint8_t> standardIndex(
    std::string_view id, std::uint64_t base,
    std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> entries, std::uint32_t inUse) {
    Fixture body;
    body.u16(2).raw({0, 1}).u32(inUse).code(id).u64(base).u32(0);
    for (const auto& [offset, size] : entries) body.u32(offset).u32(size);
    return body.bytes;
}

TEST(StandardIndex, OffsetsPointAtDataAndBit31MarksDeltaFrames) {
    const auto index =
        decodeStandardIndex(standardIndex("00dc", 0x40000000, {{20, 1000}, {1028, 0x80000007}}, 2));
    ASSERT_TRUE(index) << index.error();
    EXPECT_EQ(index->chunkId, FourCC("00dc"));
    ASSERT_EQ(index->entries.size(), 2u);
    EXPECT_EQ(index->entries[0].dataOffset, 0x40000000u + 20);
    EXPECT_EQ(index->entries[0].length, 1000u);
    EXPECT_TRUE(index->entries[0].keyFrame);
    // 0x80000007 splits into the delta-frame bit and a length of 7; leaving the bit in would give
    // a length above 2 GiB.
    EXPECT_EQ(index->entries[1].length, 7u);
    EXPECT_FALSE(index->entries[1].keyFrame);

    const auto frames = framesFromStandardIndex(*index, 0);
    ASSERT_TRUE(frames);
    EXPECT_EQ((*frames)[0].chunkOffset, 0x40000000u + 12)
        << "the chunk header stands 8 bytes before its data";
}

TEST(StandardIndex, RefusesWhatItCannotHold) {
    EXPECT_FALSE(decodeStandardIndex(standardIndex("00dc", 0, {{20, 10}}, 2)));
    // 0x20000000 entries of 8 bytes make exactly 2^32 bytes, which is 0 in 32 bits and would pass
    // a careless size check.
    EXPECT_FALSE(decodeStandardIndex(standardIndex("00dc", 0, {{20, 10}}, 0x20000000)));
    // The base is 2^64 - 6, so adding 20 would wrap round to 14.
    EXPECT_FALSE(decodeStandardIndex(standardIndex("00dc", ~0ull - 5, {{20, 10}}, 1))) << "offset wraps";
    EXPECT_FALSE(decodeStandardIndex(Fixture().u16(4).raw({0, 0}).zeros(20).bytes)) << "an index of indexes";
}

TEST(StandardIndex, OfAnotherStreamGivesNoFrames) {
    const auto audio = decodeStandardIndex(standardIndex("01wb", 0, {{20, 10}}, 1));
    ASSERT_TRUE(audio);
    // The stream number matches, but a "wb" chunk holds audio and so gives no video frames.
    EXPECT_FALSE(framesFromStandardIndex(*audio, 1));
    const auto video = decodeStandardIndex(standardIndex("00dc", 0, {{20, 10}}, 1));
    EXPECT_FALSE(framesFromStandardIndex(*video, 1));
    const auto early = decodeStandardIndex(standardIndex("00dc", 0, {{4, 10}}, 1));
    // Data at byte 4 would put its 8-byte chunk header at -4.
    EXPECT_FALSE(framesFromStandardIndex(*early, 0)) << "a chunk header before the file start";
}

TEST(Idx1Frames, TakeOnlyFrameChunksOfTheStream) {
    const std::vector<Idx1Entry> entries = {
        {"01wb", 0x10, 4, 100}, {"00dc", 0x10, 112, 50}, {"00pc", 0, 170, 8},
        {"00db", 0x00, 186, 9}, {"01dc", 0x10, 204, 10}, {"00dc", 0x11, 222, 3},
    };
    // Entries 1, 3 and 5 remain, each moved by the origin of 1000: 1112, 1186 and 1222. The audio
    // chunk, the palette change "00pc" and the chunk of stream 1 are passed over.
    const auto frames = framesFromIdx1(entries, 1000, 0);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].chunkOffset, 1112u);
    EXPECT_EQ(frames[0].length, 50u);
    EXPECT_TRUE(frames[0].keyFrame);
    EXPECT_EQ(frames[1].chunkOffset, 1186u);
    EXPECT_FALSE(frames[1].keyFrame);
    EXPECT_TRUE(frames[2].keyFrame) << "other flag bits do not hide the key-frame bit";
}

TEST(KeyFrames, TheFirstFrameAlwaysIsOne) {
    std::vector<SourceFrame> frames = {{100, 5, false}, {120, 5, false}};
    markFirstAsKeyFrame(frames);
    EXPECT_TRUE(frames[0].keyFrame);
    EXPECT_FALSE(frames[1].keyFrame);
    std::vector<SourceFrame> none;
    // An empty list must be accepted, since there is no first element to mark.
    markFirstAsKeyFrame(none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace zevr::mux
