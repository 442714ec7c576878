/*
 * Checks whether a path may be used for a contact sheet. Two tests cover the helpers that look at
 * a name's suffix and at a file's first bytes. The third asks refuseSheetTarget about real files
 * in a temporary folder, since the answer depends on what is on disk: no value means the path may
 * be written, otherwise the text says why not.
 */
#include "sheet_target.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace zevr::render {
namespace {

TEST(SheetTarget, ThePngSuffixInAnyCase) {
    struct Case {
        const char* name;
        bool png;
    };
    // The suffix needs a name before it, so ".png" alone does not count, and it must be the last
    // one.
    const Case cases[] = {{"sheet.png", true},   {"a/b/SHEET.PNG", true},   {"x.Png", true}, {".png", false},
                          {"sheet.zevr", false}, {"sheet.png.zevr", false}, {"png", false},  {"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(hasPngSuffix(c.name), c.png) << c.name;
    }
}

TEST(SheetTarget, AnAviFileByItsFirstBytes) {
    // The size is passed because the text holds zero bytes, at which a plain C string would end.
    const auto bytes = [](const char* text, std::size_t size) {
        return std::vector<std::uint8_t>(text, text + size);
    };
    EXPECT_TRUE(startsAsAvi(bytes("RIFF\x10\0\0\0AVI ", 12)));
    EXPECT_FALSE(startsAsAvi(bytes("RIFF\x10\0\0\0WAVE", 12)));
    // Eleven bytes lack the space that ends the form type "AVI ", so this is not yet an AVI file.
    EXPECT_FALSE(startsAsAvi(bytes("RIFF\x10\0\0\0AVI", 11)));
    EXPECT_FALSE(startsAsAvi(bytes("\x89PNG\r\n\x1a\n\0\0\0\0", 12)));
}

class SheetTargetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The seed and the test's name keep folders of different tests apart; leftovers under the
        // same name are removed before the files are made.
        folder_ = std::filesystem::temp_directory_path() /
                  ("sheet-target-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        write("movie.zevr", std::string("RIFF\x10\0\0\0AVI LIST", 16));
        write("old.png", "\x89PNG");
        write("notes.txt", "notes");
        write("played.zevr", std::string("RIFF\x10\0\0\0AVI LIST", 16));
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    void write(const char* name, const std::string& bytes) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // when the test reads it.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    std::string at(const char* name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

TEST_F(SheetTargetFiles, RefusesWhatItMustNotReplaceUnlessToldTo) {
    struct Case {
        const char* target;
        bool replace;
        const char* refusal;  // a part of it; empty: allowed
    };
    // Where several reasons hold, one is expected: movie.zevr is called a recording and notes.txt
    // an existing file, though neither ends in .png. Replacing lifts those refusals, but not the
    // ones for a folder or for the recording being played.
    const Case cases[] = {
        {"new.png", false, ""},
        {"new.PNG", false, ""},
        {"old.png", false, "already exists; give -y to replace it"},
        {"old.png", true, ""},
        {"movie.zevr", false, "is a recording (an AVI file), not a contact sheet; give -y"},
        {"movie.zevr", true, ""},
        {"notes.txt", false, "already exists; give -y"},
        {"new.jpg", false, "does not end in .png; give -y"},
        {"new.jpg", true, ""},
        {".", false, "is a folder"},
        {".", true, "is a folder"},
        {"played.zevr", true, "is the recording being played"},
    };
    for (const Case& c : cases) {
        const auto refusal = refuseSheetTarget(at(c.target), at("played.zevr"), c.replace);
        if (c.refusal[0] == '\0') {
            EXPECT_FALSE(refusal) << c.target << ": " << refusal.value_or("");
        } else {
            // Stops before the checks below read through an empty optional.
            ASSERT_TRUE(refusal) << c.target;
            EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
            EXPECT_EQ(refusal->find('\n'), std::string::npos) << *refusal;
            EXPECT_NE(refusal->find(at(c.target)), std::string::npos) << "names the file: " << *refusal;
        }
    }
}

}  // namespace
}  // namespace zevr::render
