// Chunks, chunk ids and headers decode within their bytes and no further.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "avi_headers.h"
#include "chunk_id.h"
#include "fixture_bytes.h"
#include "list_size.h"
#include "riff_chunk.h"

namespace zevr::mux {
namespace {

using testing::Fixture;

// One call of chunkAt and its answer. Where size is empty, next is not compared and the rows leave
// it at 0.
struct ChunkCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t offset;
    std::optional<std::size_t> size;  // empty: no chunk
    // Where the following chunk would start, with the pad byte counted if it is there: 3 body
    // bytes give 8 + 3 + 1 = 12, or 11 when the bytes end without a pad.
    std::size_t next;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ChunkCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class ChunkAt : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkAt, FindsOnlyChunksThatFit) {
    const ChunkCase& param = GetParam();
    const auto chunk = chunkAt(param.bytes, param.offset);
    ASSERT_EQ(chunk.has_value(), param.size.has_value());
    // The assertion above has shown that both sides are empty here, so there is no expected size
    // to dereference.
    if (!chunk) return;
    EXPECT_EQ(chunk->size, *param.size);
    EXPECT_EQ(chunk->bodyOffset, param.offset + 8);
    EXPECT_EQ(chunk->next, param.next);
}

// The refused rows aim at sums that could wrap. An offset of the maximum minus 3, plus the 8
// header bytes, wraps to 4, which would look as if it lay inside the 8 bytes given. The names
// become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkAt,
    ::testing::Values(
        ChunkCase{"exact", Fixture().code("abcd").u32(2).raw({1, 2}).bytes, 0, 2, 10},
        ChunkCase{"odd_with_pad", Fixture().code("abcd").u32(3).raw({1, 2, 3, 0}).bytes, 0, 3, 12},
        // The last chunk of a list may lack its pad byte.
        ChunkCase{"odd_without_pad_at_end", Fixture().code("abcd").u32(3).raw({1, 2, 3}).bytes, 0, 3, 11},
        ChunkCase{"second_chunk", Fixture().code("abcd").u32(0).code("efgh").u32(1).raw({9}).bytes, 8, 1, 17},
        ChunkCase{"body_one_short", Fixture().code("abcd").u32(3).raw({1, 2}).bytes, 0, {}, 0},
        // A size that would wrap an unchecked sum.
        ChunkCase{"size_all_ones", Fixture().code("abcd").u32(0xFFFFFFFF).zeros(8).bytes, 0, {}, 0},
        ChunkCase{"header_cut", Fixture().code("abcd").raw({0, 0, 0}).bytes, 0, {}, 0},
        ChunkCase{"offset_past_end", Fixture().code("abcd").u32(0).bytes, 9, {}, 0},
        ChunkCase{"offset_huge",
                  Fixture().code("abcd").u32(0).bytes,
                  std::numeric_limits<std::size_t>::max() - 3,
                  {},
                  0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The stream is empty for an id that does not begin with two decimal digits.
struct IdCase {
    const char* id;
    std::optional<std::uint32_t> stream;
    ChunkKind kind;
};

void PrintTo(const IdCase& testCase, std::ostream* out) {
    *out << testCase.id;
}

class ChunkIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(ChunkIds, StreamNumberAndKind) {
    FourCC id;
    // Copies the four characters without the terminating zero, so an id in the table must not be
    // shorter than four.
    for (std::size_t i = 0; i < 4; ++i) id.bytes[i] = static_cast<std::uint8_t>(GetParam().id[i]);
    EXPECT_EQ(streamNumberOf(id), GetParam().stream);
    EXPECT_EQ(chunkKindOf(id), GetParam().kind);
}

// The two parts are judged separately: "01pc" has a stream number but is no frame, while "0xdc"
// ends like a frame but has no number and so counts as Other. Digits at the back, as in "ix00",
// give no stream.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkIds,
    ::testing::Values(IdCase{"00dc", 0, ChunkKind::CompressedFrame},
                      IdCase{"00db", 0, ChunkKind::UncompressedFrame},
                      IdCase{"12dc", 12, ChunkKind::CompressedFrame},
                      IdCase{"99db", 99, ChunkKind::UncompressedFrame}, IdCase{"01pc", 1, ChunkKind::Other},
                      IdCase{"01wb", 1, ChunkKind::Other}, IdCase{"ix00", {}, ChunkKind::Other},
                      IdCase{"0xdc", {}, ChunkKind::Other}, IdCase{"JUNK", {}, ChunkKind::Other}));

// Either condition alone is not enough: the third id has the right kind but the wrong stream, the
// last the right stream but no frame kind.
TEST(FrameOf, NeedsTheStreamAndAFrameKind) {
    EXPECT_TRUE(isFrameOf("03dc", 3));
    EXPECT_TRUE(isFrameOf("03db", 3));
    EXPECT_FALSE(isFrameOf("03dc", 0));
    EXPECT_FALSE(isFrameOf("03pc", 3));
}

// Ten words make 40 bytes and the zeros bring them to 56; resize then cuts the body to the length
// asked for. The fields the test reads have different values, so a field read from the wrong
// offset shows up.
std::vector<std::uint8_t> mainHeaderBody(std::size_t length) {
    Fixture body;
    body.u32(66666).u32(1234).u32(0).u32(0x10).u32(60).u32(0).u32(2).u32(0).u32(320).u32(240);
    body.zeros(16);
    body.bytes.resize(length);
    return body.bytes;
}

// Two codes and seven words make 36 bytes, and the zeros bring them to 56 before resize cuts to
// the length asked for.
std::vector<std::uint8_t> streamHeaderBody(std::string_view type, std::size_t length = 56) {
    Fixture body;
    body.code(type).code("FMP4").u32(0).u32(0).u32(0).u32(1).u32(15).u32(0).u32(60).zeros(20);
    body.bytes.resize(length);
    return body.bytes;
}

TEST(MainHeader, DecodesTheFieldsAndRefusesShortBodies) {
    const auto header = decodeMainHeader(mainHeaderBody(56));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->microSecPerFrame, 66666u);
    EXPECT_EQ(header->maxBytesPerSec, 1234u);
    EXPECT_EQ(header->totalFrames, 60u);
    EXPECT_EQ(header->streams, 2u);
    EXPECT_EQ(header->width, 320u);
    EXPECT_EQ(header->height, 240u);
    // Height is the tenth word and ends at byte 40, so 40 bytes are just enough and 39 cut off its
    // last byte.
    EXPECT_TRUE(decodeMainHeader(mainHeaderBody(40)));
    EXPECT_FALSE(decodeMainHeader(mainHeaderBody(39)));
}

TEST(StreamHeader, DecodesTheFieldsAndRefusesShortBodies) {
    const auto header = decodeStreamHeader(streamHeaderBody("vids"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->type, FourCC("vids"));
    EXPECT_EQ(header->handler, FourCC("FMP4"));
    EXPECT_EQ(header->scale, 1u);
    EXPECT_EQ(header->rate, 15u);
    EXPECT_EQ(header->length, 60u);
    // The fields compared above end at byte 36, yet 47 bytes are still refused: the limit lies
    // beyond the last field used here.
    EXPECT_FALSE(decodeStreamHeader(streamHeaderBody("vids", 47)));
}

TEST(PictureSize, TopDownHeightsAreNegative) {
    // The height is stored as the two's complement of 48 and comes back as its magnitude.
    EXPECT_EQ(decodePictureSize(Fixture().u32(40).u32(64).u32(static_cast<std::uint32_t>(-48)).bytes),
              (std::pair<std::uint32_t, std::uint32_t>{64, 48}));
    // Eight bytes end behind the width, so there is no height to read.
    EXPECT_FALSE(decodePictureSize(Fixture().u32(40).u32(64).bytes));
}

// The extra bytes go in behind "strf" as they are, so they must already be whole chunks with their
// own headers.
std::vector<std::uint8_t> streamList(std::string_view type, const std::vector<std::uint8_t>& extra = {}) {
    Fixture content;
    content.chunk("strh", streamHeaderBody(type)).chunk("strf", {1, 2, 3});
    content.bytes.insert(content.bytes.end(), extra.begin(), extra.end());
    return Fixture().list("strl", content.bytes).bytes;
}

// Builds what decodeHeaderList takes: the list's type code and its chunks, without the "LIST" id
// and size in front.
std::vector<std::uint8_t> headerList(std::initializer_list<std::vector<std::uint8_t>> parts) {
    Fixture list;
    list.code("hdrl");
    for (const auto& part : parts) list.bytes.insert(list.bytes.end(), part.begin(), part.end());
    return list.bytes;
}

// The audio stream comes first and a "JUNK" chunk stands between the lists. The video stream must
// still be number 1, and the super index must stay with the stream whose list holds it.
TEST(HeaderList, TakesEachStreamListWithItsChunks) {
    const auto superIndex = Fixture().chunk("indx", {7, 7, 7, 7}).bytes;
    const auto list = headerList({Fixture().chunk("avih", mainHeaderBody(56)).bytes, streamList("auds"),
                                  Fixture().chunk("JUNK", {0, 0}).bytes, streamList("vids", superIndex)});
    const auto headers = decodeHeaderList(list);
    ASSERT_TRUE(headers) << headers.error();
    ASSERT_EQ(headers->streams.size(), 2u);
    EXPECT_FALSE(headers->streams[0].isVideo());
    EXPECT_TRUE(headers->streams[1].isVideo());
    // Three bytes is an odd size, so a pad byte taken into the format would show here.
    EXPECT_EQ(headers->streams[1].format, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(headers->streams[1].rawHeader.size(), 56u);
    EXPECT_EQ(headers->streams[1].superIndex, (std::vector<std::uint8_t>{7, 7, 7, 7}));
    EXPECT_TRUE(headers->streams[0].superIndex.empty());
}

struct BrokenListCase {
    const char* name;
    std::vector<std::uint8_t> list;
    // A part of the expected error; the text around it may differ.
    const char* message;
};

void PrintTo(const BrokenListCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class BrokenHeaderList : public ::testing::TestWithParam<BrokenListCase> {};

TEST_P(BrokenHeaderList, IsRefusedWithAReason) {
    const auto headers = decodeHeaderList(GetParam().list);
    ASSERT_FALSE(headers);
    EXPECT_NE(headers.error().find(GetParam().message), std::string::npos) << headers.error();
}

// The count must not exceed the size, or the subtraction wraps and resize is asked for a huge
// length.
std::vector<std::uint8_t> cutLast(std::vector<std::uint8_t> bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

// Streams are numbered from 0 in the messages. In the last row the main header still announces 56
// bytes while the cut leaves 55, so the chunk runs past the end of the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenHeaderList,
    ::testing::Values(
        BrokenListCase{"no_main_header", headerList({streamList("vids")}), "no main AVI header"},
        BrokenListCase{"short_main_header", headerList({Fixture().chunk("avih", mainHeaderBody(20)).bytes}),
                       "main AVI header is only 20 bytes"},
        BrokenListCase{"stream_without_header",
                       headerList({Fixture().chunk("avih", mainHeaderBody(56)).bytes,
                                   Fixture().list("strl", Fixture().chunk("strf", {1, 2}).bytes).bytes}),
                       "stream 0 has no stream header"},
        BrokenListCase{
            "short_stream_header",
            headerList(
                {Fixture().chunk("avih", mainHeaderBody(56)).bytes,
                 Fixture().list("strl", Fixture().chunk("strh", streamHeaderBody("vids", 30)).bytes).bytes}),
            "stream 0 has a stream header of only 30 bytes"},
        BrokenListCase{"chunk_past_end",
                       cutLast(headerList({Fixture().chunk("avih", mainHeaderBody(56)).bytes}), 1),
                       "malformed"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Both 0 and all ones count as a size never filled in, while 4 is a real one. Audio chunks such as
// "01wb" belong to the list as well, although chunkKindOf calls them Other.
TEST(ListSize, UnfilledSizesAndMoviChunks) {
    EXPECT_TRUE(isUnfilledSize(0));
    EXPECT_TRUE(isUnfilledSize(0xFFFFFFFFu));
    EXPECT_FALSE(isUnfilledSize(4));
    EXPECT_TRUE(isMoviChunk("00dc"));
    EXPECT_TRUE(isMoviChunk("01wb"));
    EXPECT_FALSE(isMoviChunk("ix00")) << "a standard index may stand behind the list";
    EXPECT_FALSE(isMoviChunk("idx1"));
    EXPECT_FALSE(isMoviChunk("JUNK"));
    EXPECT_FALSE(isMoviChunk("LIST"));
    EXPECT_EQ(announcedSizeText(4), "a size of 4 bytes");
    EXPECT_EQ(announcedSizeText(1), "a size of 1 byte");
    EXPECT_EQ(announcedSizeText(0xFFFFFFFFu), "no size (0xFFFFFFFF)");
}

}  // namespace
}  // namespace zevr::mux
