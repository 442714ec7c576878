/*
 * Checks that picture file names are padded to six digits, grow longer for larger numbers, and are
 * told apart from other names.
 */
#include "picture_files.h"

#include <gtest/gtest.h>

namespace zevr::render {
namespace {

TEST(PictureFiles, NamesThatPictureFileNameGivesAndNoOthers) {
    EXPECT_EQ(pictureFileName(0), "frame-000000.png");
    EXPECT_EQ(pictureFileName(1234567), "frame-1234567.png");
    struct Case {
        const char* name;
        bool picture;
    };
    // A match needs the exact case, at least six digits and nothing after the suffix, so a backup
    // such as "frame-000000.png~" is not taken for a picture.
    const Case cases[] = {
        {"frame-000000.png", true},   {"frame-1234567.png", true}, {"frame-00000.png", false},
        {"frame-000000.jpg", false},  {"frame-00000a.png", false}, {"Frame-000000.png", false},
        {"frame-000000.png~", false}, {"frame-.png", false},       {"notes.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPictureFileName(c.name), c.picture) << c.name;
    }
}

}  // namespace
}  // namespace zevr::render
