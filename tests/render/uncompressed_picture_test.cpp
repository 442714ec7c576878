/*
 * Checks how uncompressedPicture turns stored rows of blue, green, red into tightly packed RGB. It
 * answers with a variant of picture or error text. The rgb helper unwraps the picture for the
 * tests that expect one, while the refusal test looks at the variant itself.
 */
#include "uncompressed_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace zevr::render {
namespace {

// The RGB bytes of a picture, or the error.
std::vector<std::uint8_t> rgb(const std::vector<std::uint8_t>& frame, std::int32_t width, std::int32_t height,
                              std::uint16_t bits) {
    auto result = uncompressedPicture(frame, width, height, bits);
    if (auto* error = std::get_if<std::string>(&result)) {
        // Records the failure with the error's text and goes on; the empty result then fails the
        // caller's comparison too, but nothing throws.
        ADD_FAILURE() << *error;
        return {};
    }
    return std::get<RgbPicture>(result).pixels;
}

TEST(UncompressedPicture, RowOrderFollowsTheSignOfTheHeight) {
    // 1x2 pixels, 24 bits: each row of 3 bytes padded to 4. Stored: blue
    // pixel, then red pixel (B, G, R order).
    const std::vector<std::uint8_t> frame{255, 0, 0, 0, 0, 0, 255, 0};
    EXPECT_EQ(rgb(frame, 1, 2, 24), (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 255}))
        << "bottom-up: the last stored row is the top";
    EXPECT_EQ(rgb(frame, 1, -2, 24), (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0})) << "top-down";
}

TEST(UncompressedPicture, ThirtyTwoBitsAndRowPadding) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> frame;
        std::int32_t width;
        std::int32_t height;
        std::uint16_t bits;
        std::vector<std::uint8_t> expected;
    };
    // Rows are padded to a multiple of 4 bytes: two pixels of 24 bits take 6 and are stored as 8,
    // while 32-bit rows need no padding. Bytes left over after the last row are ignored. Heights
    // of -1 and -2 keep the stored row order.
    const Case cases[] = {
        {"32 bits, the fourth byte unused", {1, 2, 3, 99, 4, 5, 6, 99}, 2, -1, 32, {3, 2, 1, 6, 5, 4}},
        {"24 bits, 2 pixels and 2 pad bytes a row",
         {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0},
         2,
         -2,
         24,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        {"a pad byte after the picture", {1, 2, 3, 0, 7}, 1, 1, 24, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rgb(c.frame, c.width, c.height, c.bits), c.expected) << c.name;
    }
}

TEST(UncompressedPicture, RefusesWhatIsNoPicture) {
    struct Case {
        const char* name;
        std::size_t bytes;
        std::int32_t width;
        std::int32_t height;
        std::uint16_t bits;
    };
    // In the first case two rows of 4 bytes are needed and 7 are given. The 64 bytes of the depth
    // cases are more than a 2x2 picture needs, so the depth itself is what is refused.
    const Case cases[] = {
        {"one byte short", 7, 1, 2, 24},
        {"16 bits", 64, 2, 2, 16},
        {"8 bits", 64, 2, 2, 8},
        {"no width", 64, 0, 2, 24},
        {"no height", 64, 2, 0, 24},
        {"the most negative height", 64, 2, INT32_MIN, 24},
        {"wider than any picture", 64, 1 << 30, 1, 32},
    };
    // INT32_MIN has no positive counterpart in 32 bits, so negating it there would overflow. A
    // width of 1 << 30 at 4 bytes a pixel makes a row of 2^32 bytes, which wraps to 0 in 32 bits
    // and would then seem to fit.
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> frame(c.bytes, 0);
        EXPECT_TRUE(
            std::holds_alternative<std::string>(uncompressedPicture(frame, c.width, c.height, c.bits)))
            << c.name;
    }
}

}  // namespace
}  // namespace zevr::render
