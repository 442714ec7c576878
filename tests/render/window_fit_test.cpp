/*
 * Checks that a window takes the picture's size when the screen has room, and is otherwise scaled
 * down to fit.
 */
#include "window_fit.h"

#include <gtest/gtest.h>

namespace zevr::render {
namespace {

TEST(WindowFit, ThePicturesSizeOrScaledDownKeepingItsAspect) {
    struct Case {
        int width, height, screenWidth, screenHeight;
        int wantWidth, wantHeight;
    };
    // The smaller of the two ratios sets the scale: 960x540 on 640x480 gives 640 / 960, hence a
    // height of 360. For 1000x3 the height is 1.92, rounded to 2.
    const Case cases[] = {
        {320, 240, 640, 480, 320, 240},      // fits
        {640, 480, 640, 480, 640, 480},      // just fits
        {960, 540, 640, 480, 640, 360},      // too wide
        {480, 960, 640, 480, 240, 480},      // too tall
        {1280, 960, 640, 480, 640, 480},     // both, same aspect
        {1000, 3, 640, 480, 640, 2},         // rounded
        {100000, 1, 640, 480, 640, 1},       // never below one pixel
        {3840, 2160, 1366, 768, 1365, 768},  // 1365.3 rounded
    };
    for (const Case& c : cases) {
        const WindowSize size = fitWithin(c.width, c.height, c.screenWidth, c.screenHeight);
        EXPECT_EQ(size.width, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.wantHeight) << c.width << "x" << c.height;
        // Rounding must not push a side past the screen, so this is checked apart from the exact
        // sizes.
        EXPECT_LE(size.width, c.screenWidth);
        EXPECT_LE(size.height, c.screenHeight);
    }
}

}  // namespace
}  // namespace zevr::render
