/*
 * Checks the steps that lead to a frame's index entry: the list size taken from the stream header
 * region, the header of the index chunk, then the 16-byte entries in its body. Input too short for
 * the value asked for gives an empty optional, not a partial value. The helpers le and chunkHeader
 * lay numbers out low byte first, so the cases can state them as plain values.
 */
#include "decoders/frame_index.h"

#include <gtest/gtest.h>

#include <vector>

namespace zevr {
namespace {

std::vector<rma::UINT8> le(std::initializer_list<rma::UINT32> words) {
    std::vector<rma::UINT8> out;
    for (rma::UINT32 w : words) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<rma::UINT8>(w >> (8 * i)));
        }
    }
    return out;
}

// Reads exactly four characters from id, so id must point to at least four; a terminator is not
// copied.
std::vector<rma::UINT8> chunkHeader(const char* id, rma::UINT32 size) {
    std::vector<rma::UINT8> out(id, id + 4);
    const auto sizeBytes = le({size});
    out.insert(out.end(), sizeBytes.begin(), sizeBytes.end());
    return out;
}

TEST(MoviListSize, TakenAtOffset1952OfTheStreamHeaderRegion) {
    std::vector<rma::UINT8> region(1960, 0);
    // Low byte first, 0x10 + 0x27 x 256 = 10000. The four-byte field ends at offset 1956, so a
    // region of 1956 bytes is enough and one of 1955 is not.
    region[1952] = 0x10;
    region[1953] = 0x27;
    EXPECT_EQ(moviListSize(region), 10000u);
    EXPECT_EQ(moviListSize(Bytes(region.data(), 1956)), 10000u);
    EXPECT_FALSE(moviListSize(Bytes(region.data(), 1955)).has_value());
}

TEST(IndexChunkHeader, IdSizeAndPadByte) {
    // The body length is the size rounded up to even, so 1601 becomes 1602. A foreign id still
    // decodes, with isIndex false, which keeps "not an index" apart from "no readable header".
    const struct {
        std::vector<rma::UINT8> bytes;
        bool decoded;
        bool isIndex;
        rma::UINT32 bodyLength;
    } cases[] = {
        {chunkHeader("idx1", 1600), true, true, 1600},
        {chunkHeader("idx1", 1601), true, true, 1602},
        {chunkHeader("idx1", 0), true, true, 0},
        {chunkHeader("idx1", 0xFFFFFFFE), true, true, 0xFFFFFFFE},
        {chunkHeader("idx1", 0xFFFFFFFF), false, false, 0},  // the pad byte would not fit in 32 bits
        {chunkHeader("IDX1", 16), true, false, 16},
        {chunkHeader("idx2", 16), true, false, 16},
        {{'i', 'd', 'x', '1', 0, 0, 0}, false, false, 0},  // seven bytes
        {{}, false, false, 0},
    };
    for (const auto& c : cases) {
        const auto header = decodeIndexChunkHeader(c.bytes);
        ASSERT_EQ(header.has_value(), c.decoded) << c.bytes.size();
        if (header) {
            EXPECT_EQ(header->isIndex, c.isIndex);
            EXPECT_EQ(header->bodyLength, c.bodyLength);
        }
    }
}

TEST(IndexEntry, FieldsOfEntryKAndOnlyWholeEntries) {
    // Four words make one entry; the last three are flags, offset and length.
    const auto index = le({0x63643030, 0x10, 4, 1000, 0x63643030, 0x02, 1012, 491});
    ASSERT_EQ(wholeEntryCount(index.size()), 2u);
    const auto first = indexEntry(index, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->flags, 0x10u);
    EXPECT_EQ(first->chunkOffset, 4u);
    EXPECT_EQ(first->chunkLength, 1000u);
    const auto second = indexEntry(index, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->flags, 0x02u);
    EXPECT_EQ(second->chunkLength, 491u);
    EXPECT_FALSE(indexEntry(index, 2).has_value());
    // A body cut inside entry 1 holds entry 0 only.
    EXPECT_EQ(wholeEntryCount(31), 1u);
    EXPECT_FALSE(indexEntry(Bytes(index.data(), 31), 1).has_value());
    // In 32 bits (k + 1) x 16 would wrap to 0 for this k and seem to fit, so the bounds check must
    // not wrap.
    EXPECT_FALSE(indexEntry(index, 0xFFFFFFFF).has_value());
    // The frame read's short cut to dwChunkLength agrees, and holds to whole
    // entries the same way.
    EXPECT_EQ(entryChunkLength(index, 0), 1000u);
    EXPECT_EQ(entryChunkLength(index, 1), 491u);
    EXPECT_FALSE(entryChunkLength(index, 2).has_value());
    EXPECT_FALSE(entryChunkLength(Bytes(index.data(), 31), 1).has_value());
    EXPECT_FALSE(entryChunkLength(index, 0xFFFFFFFF).has_value());
}

}  // namespace
}  // namespace zevr
