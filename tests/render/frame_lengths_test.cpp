/*
 * Checks how frame lengths are read from index entries, and how the place of the index is worked
 * out from the size of the movi list.
 */
#include "frame_lengths.h"

#include <gtest/gtest.h>

#include <vector>

namespace zevr::render {
namespace {

TEST(FrameLengths, EachEntrysChunkLengthFrameZeroFirst) {
    std::vector<std::uint8_t> body(16 * 2 + 7, 0);
    // The length is little-endian, at byte 12 of each 16-byte entry.
    body[12] = 0x33;  // entry 0: 0x233 bytes, odd
    body[13] = 0x02;
    body[16 + 12] = 0x01;  // entry 1: 0x01000001
    body[16 + 15] = 0x01;
    EXPECT_EQ(frameLengths(body), (std::vector<std::uint32_t>{0x233, 0x01000001}))
        << "the 7 bytes of an entry cut short are left out";
    EXPECT_TRUE(frameLengths({}).empty());
}

TEST(FrameLengths, TheIndexFollowsTheMoviList) {
    std::vector<std::uint8_t> region(2048, 0);
    // Bytes 2040 to 2043 hold the list's size, counted from 2044; a region of 2043 bytes lacks the
    // last of them and gives no offset.
    region[2040] = 0x10;
    region[2043] = 0xFF;  // 0xFF000010: the sum does not wrap at 32 bits
    EXPECT_EQ(indexChunkOffset(region), std::optional<std::uint64_t>(2044 + 0xFF000010ull));
    EXPECT_FALSE(indexChunkOffset(std::span<const std::uint8_t>(region).first(2043)));
}

}  // namespace
}  // namespace zevr::render
