/*
 * Checks the stream header values computed from the main header, where unsigned 32-bit steps drop
 * remainders and may wrap.
 */
#include "decoders/stream_header_values.h"

#include <gtest/gtest.h>

namespace zevr {
namespace {

TEST(StreamHeaderValues, UnsignedArithmeticTruncatedStepByStep) {
    // In the first case 66 ms x 300 frames is 19800 ms; with 1000 ms of preroll that is 20 whole
    // seconds, and 1000000 / 20 x 8 = 400000. The division comes before the multiplication: the
    // last case gives 1865 x 8 = 14920.
    const struct {
        const char* name;
        MainHeaderFields in;
        rma::UINT32 duration, avgBitRate;
    } cases[] = {
        {"the worked example", {1000000, 66666, 300, 320, 240, 1000}, 19800, 400000},
        {"1999 us frames last 1 ms", {1000000, 1999, 300, 0, 0, 1000}, 300, 8000000},
        {"1999 ms count as one second", {5000, 1000000, 1, 0, 0, 999}, 1000, 40000},
        {"under a second divides by one", {5000, 1000, 10, 0, 0, 0}, 10, 40000},
        {"nothing at all", {0, 0, 0, 0, 0, 0}, 0, 0},
        {"frame period 0", {8000, 999, 100, 0, 0, 2000}, 0, 32000},
        // 4294967 ms x 65536 frames wraps to 2302083072: 2302083 whole seconds.
        {"the product wraps", {0xFFFFFFFF, 0xFFFFFFFF, 0x10000, 0, 0, 0}, 2302083072u, 14920},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StreamHeaderValues v = computeStreamHeaderValues(c.in);
        EXPECT_EQ(v.duration, c.duration);
        EXPECT_EQ(v.avgBitRate, c.avgBitRate);
        EXPECT_EQ(v.preroll, c.in.preroll);
        EXPECT_EQ(v.width, c.in.width);
        EXPECT_EQ(v.height, c.in.height);
    }
}

}  // namespace
}  // namespace zevr
