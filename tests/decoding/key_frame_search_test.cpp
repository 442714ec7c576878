/*
 * Checks how a seek time becomes the frame to start from. targetFrame divides the time by the
 * frame period, and findKeyFrame walks back from that frame to an entry with flag 0x10, or to
 * entry 0. A target past the end is first brought down to the last entry that is both counted and
 * held whole.
 */
#include "decoders/key_frame_search.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace zevr {
namespace {

// An index of `count` entries whose key frames are those listed.
std::vector<rma::UINT8> indexWithKeyFrames(rma::UINT32 count, const std::set<rma::UINT32>& keys,
                                           rma::UINT32 otherFlags = 0x02) {
    std::vector<rma::UINT8> index(static_cast<std::size_t>(count) * 16, 0);
    for (rma::UINT32 k = 0; k < count; ++k) {
        // Fills the low byte of the entry's flags. Key frames carry otherFlags too, giving 0x12 by
        // default, so the search has to test the bit and not compare the whole value.
        index[k * 16 + 4] = static_cast<rma::UINT8>(keys.count(k) ? 0x10 | otherFlags : otherFlags);
    }
    return index;
}

TEST(TargetFrame, TheFrameWhoseSpanHoldsTheTime) {
    // 9899 / 66 is 149 with 65 left over, the last instant of frame 149; 9900 is exactly 150 x 66.
    EXPECT_EQ(targetFrame(9899, 66), 149u);
    EXPECT_EQ(targetFrame(9900, 66), 150u);
    EXPECT_EQ(targetFrame(0, 66), 0u);
    EXPECT_FALSE(targetFrame(1000, 0).has_value());
}

TEST(FindKeyFrame, WalksBackToTheNearestKeyFrame) {
    const auto index = indexWithKeyFrames(400, {0, 150, 300});
    const struct {
        rma::UINT32 target, chosen;
    } cases[] = {{0, 0},     {149, 0},   {150, 150}, {151, 150},       {299, 150},
                 {300, 300}, {399, 300}, {400, 300}, {0xFFFFFFFF, 300}};
    for (const auto& c : cases) {
        EXPECT_EQ(findKeyFrame(index, 400, c.target), c.chosen) << c.target;
    }
}

TEST(FindKeyFrame, EntryZeroIsTakenWhateverItsFlag) {
    const auto index = indexWithKeyFrames(10, {});
    EXPECT_EQ(findKeyFrame(index, 10, 9), 0u);
    EXPECT_EQ(findKeyFrame(index, 10, 0), 0u);
}

TEST(FindKeyFrame, StaysInsideTheEntriesHeldAndCounted) {
    const auto index = indexWithKeyFrames(10, {0, 5, 9});
    // Only 7 frames are deliverable: the search starts at entry 6.
    EXPECT_EQ(findKeyFrame(index, 7, 100), 5u);
    // A body cut inside entry 9 holds entries 0 to 8.
    EXPECT_EQ(findKeyFrame(Bytes(index.data(), 150), 10, 100), 5u);
    EXPECT_FALSE(findKeyFrame(index, 0, 3).has_value());
    EXPECT_FALSE(findKeyFrame(Bytes(index.data(), 15), 10, 0).has_value());
}

}  // namespace
}  // namespace zevr
