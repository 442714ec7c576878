/*
 * Builds small AVI header regions in memory and checks what readStreamFormat takes from them.
 * region lays out a list holding a stream header chunk and a format chunk, using put32 and putCode
 * for the fields. The first two tests read whole regions; the last damages one property at a time
 * and expects no format.
 */
#include "stream_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zevr::render {
namespace {

// Writes the lowest byte first, as RIFF stores numbers. The caller must leave room for four bytes
// at the offset; nothing here grows the vector.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}
void putCode(std::vector<std::uint8_t>& bytes, std::size_t at, const char* code) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(code[i]);
    }
}

// A header region with a "strl" list at 88: "strh" of `strhSize` bytes,
// then "strf" with a BITMAPINFOHEADER and `extra` bytes behind it.
std::vector<std::uint8_t> region(std::uint32_t strhSize, std::uint32_t strfSize, const char* compression,
                                 std::int32_t height, std::vector<std::uint8_t> extra = {}) {
    std::vector<std::uint8_t> bytes(2048, 0);
    const std::size_t strh = 100;
    // Chunks start at even offsets, so an odd size is followed by a pad byte that the size does
    // not count. Sizes 55 and 56 both put "strf" at 164.
    const std::size_t strf = strh + 8 + strhSize + (strhSize & 1u);
    putCode(bytes, 88, "LIST");
    // A list's size counts from its type at 96, after the 8 bytes of id and size. With sizes 56
    // and 40 it is 164 + 8 + 40 - 96 = 116, so the list ends at 212.
    put32(bytes, 92, static_cast<std::uint32_t>(strf + 8 + strfSize - 96));
    putCode(bytes, 96, "strl");
    putCode(bytes, strh, "strh");
    put32(bytes, strh + 4, strhSize);
    putCode(bytes, strf, "strf");
    put32(bytes, strf + 4, strfSize);
    const std::size_t body = strf + 8;
    put32(bytes, body, 40);
    put32(bytes, body + 4, 320);
    // The cast keeps the bits of a negative height: -120 is stored in two's complement and must be
    // read back as signed.
    put32(bytes, body + 8, static_cast<std::uint32_t>(height));
    bytes[body + 14] = 24;
    putCode(bytes, body + 16, compression);
    for (std::size_t i = 0; i < extra.size() && body + 40 + i < bytes.size(); ++i) {
        bytes[body + 40 + i] = extra[i];
    }
    return bytes;
}

TEST(StreamFormat, ReadsTheBitmapInfoHeaderBehindTheStreamHeader) {
    const auto bytes = region(56, 40, "MJPG", 240);
    const auto format = readStreamFormat(bytes);
    ASSERT_TRUE(format);
    EXPECT_EQ(std::string(format->compression.begin(), format->compression.end()), "MJPG");
    EXPECT_EQ(format->width, 320);
    EXPECT_EQ(format->height, 240);
    EXPECT_EQ(format->bitCount, 24);
    EXPECT_TRUE(format->extraData.empty());
}

TEST(StreamFormat, KeepsTheCodecBytesAndTheSignOfTheHeight) {
    // An odd "strh" size: the chunk's pad byte is stepped over.
    const auto bytes = region(55, 45, "H264", -120, {1, 2, 3, 4, 5});
    const auto format = readStreamFormat(bytes);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->height, -120);
    EXPECT_EQ(format->extraData, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

TEST(StreamFormat, RefusesRegionsWithoutAWholeFormat) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"cut before the list", std::vector<std::uint8_t>(90, 0)});
    auto noList = region(56, 40, "MJPG", 240);
    putCode(noList, 96, "odml");
    cases.push_back({"another list", noList});
    // All 40 header bytes are still written; the chunk's stated size alone makes the format too
    // short.
    auto shortFormat = region(56, 39, "MJPG", 240);
    cases.push_back({"a format under 40 bytes", shortFormat});
    auto cut = region(56, 40, "MJPG", 240);
    // The format's 40 bytes run from 172 to 212, so a cut at 200 leaves its start in place but not
    // its end.
    cut.resize(200);
    cases.push_back({"cut inside the format", cut});
    auto hugeChunk = region(56, 40, "MJPG", 240);
    // Added to an offset in 32 bits, this size would wrap round to a place inside the region.
    put32(hugeChunk, 104, 0xFFFFFFF0u);  // "strh" claims nearly 4 GiB
    cases.push_back({"a chunk size past the end", hugeChunk});
    auto beyondList = region(56, 40, "MJPG", 240);
    // 96 + 60 = 156 lies before "strf" at 164. The format's bytes are all there, but the list's
    // bound must still be kept.
    put32(beyondList, 92, 60);  // the list ends before "strf"
    cases.push_back({"the format outside the list", beyondList});
    for (const Case& c : cases) {
        EXPECT_FALSE(readStreamFormat(c.bytes)) << c.name;
    }
}

}  // namespace
}  // namespace zevr::render
