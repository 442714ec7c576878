/*
 * Checks the bounds test and the little-endian and four-character readers over byte spans, where a
 * read past the end gives an empty optional or false.
 */
#include "decoders/byte_order.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace zevr {
namespace {

TEST(FitsIn, NeverWrapsAtTheTopOfTheRange) {
    constexpr std::size_t max = std::numeric_limits<std::size_t>::max();
    // A check that adds offset and length would wrap: max + 1 is 0 and 4 + max is 3, and both
    // would seem to fit. Offset 8 in 8 bytes is still valid for length 0, but offset 9 is not.
    const struct {
        std::size_t size, offset, length;
        bool fits;
    } cases[] = {
        {8, 4, 4, true},    {8, 5, 4, false},     {8, 8, 0, true},      {8, 9, 0, false},
        {8, 4, max, false}, {max, max, 1, false}, {max, 1, max, false}, {0, 0, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitsIn(c.size, c.offset, c.length), c.fits) << c.size << " " << c.offset << " " << c.length;
    }
}

TEST(ReadU32, LittleEndianAndOnlyInsideTheSpan) {
    const std::vector<rma::UINT8> bytes = {0x78, 0x56, 0x34, 0x12, 0xFF};
    EXPECT_EQ(readU32(bytes, 0), 0x12345678u);
    EXPECT_EQ(readU32(bytes, 1), 0xFF123456u);
    EXPECT_FALSE(readU32(bytes, 2).has_value());
    EXPECT_FALSE(readU32(Bytes{}, 0).has_value());
}

TEST(ReadU16, LittleEndianAndOnlyInsideTheSpan) {
    const std::vector<rma::UINT8> bytes = {0x34, 0x12, 0xFF};
    EXPECT_EQ(readU16(bytes, 0), 0x1234u);
    EXPECT_EQ(readU16(bytes, 1), 0xFF12u);
    EXPECT_FALSE(readU16(bytes, 2).has_value());
    EXPECT_FALSE(readU16(Bytes{}, 0).has_value());
}

TEST(HasFourCC, ComparesEveryByteInFileOrder) {
    const std::vector<rma::UINT8> bytes = {'i', 'd', 'x', '1', 'Z'};
    EXPECT_TRUE(hasFourCC(bytes, 0, "idx1"));
    EXPECT_FALSE(hasFourCC(bytes, 0, "idx2"));
    // The right letters in reverse, as a comparison through an integer of the wrong byte order
    // would accept them.
    EXPECT_FALSE(hasFourCC(bytes, 0, "1xdi"));
    EXPECT_FALSE(hasFourCC(bytes, 2, "x1Z "));  // runs past the end
}

}  // namespace
}  // namespace zevr
