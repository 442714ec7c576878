/*
 * Builds a real directory tree with symbolic links in a fresh temporary folder for each test, then
 * checks which relative paths a FolderGuard made for its served folder resolves, and which paths a
 * guard can be made for at all.
 */
#include "folder_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zevr::serve {
namespace {

namespace fs = std::filesystem;

class FolderGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/folder-guard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base_ = pattern;
        fs::create_directories(base_ / "served" / "cam1");
        fs::create_directories(base_ / "outside");
        std::ofstream(base_ / "served" / "cam1" / "a.zevr") << "x";
        std::ofstream(base_ / "outside" / "b.zevr") << "x";
        fs::create_symlink(base_ / "outside" / "b.zevr", base_ / "served" / "out.zevr");
        fs::create_symlink(base_ / "outside", base_ / "served" / "outdir");
        // A relative link target is taken from the link's own folder, so this one leads to
        // served/cam1/a.zevr.
        fs::create_symlink("cam1/a.zevr", base_ / "served" / "in.zevr");
    }
    // remove_all deletes a link itself and does not follow it.
    void TearDown() override { fs::remove_all(base_); }
    fs::path base_;
};

TEST_F(FolderGuardTest, OnlyRegularFilesInsideTheFolder) {
    const std::optional<FolderGuard> guard = FolderGuard::forFolder((base_ / "served").string());
    ASSERT_TRUE(guard.has_value());
    // The expected path is canonical too, so the comparison holds even where the temporary folder
    // is reached through a link.
    EXPECT_EQ(guard->resolve("cam1/a.zevr"), fs::canonical(base_ / "served/cam1/a.zevr").string());
    // A link that stays inside is followed.
    EXPECT_EQ(guard->resolve("in.zevr"), fs::canonical(base_ / "served/cam1/a.zevr").string());
    // The paths that leave by a link or by ".." name a file that exists, so their refusal cannot
    // come from a missing file. cam1 exists as well, but is a directory.
    const char* refused[] = {"out.zevr", "outdir/b.zevr", "../outside/b.zevr",        "cam1", "missing.zevr",
                             "",         "/etc/passwd",   "cam1/../../outside/b.zevr"};
    for (const char* path : refused) {
        EXPECT_FALSE(guard->resolve(path).has_value()) << path;
    }
}

TEST_F(FolderGuardTest, TheFolderMustBeOne) {
    EXPECT_FALSE(FolderGuard::forFolder((base_ / "served/cam1/a.zevr").string()).has_value());
    EXPECT_FALSE(FolderGuard::forFolder((base_ / "none").string()).has_value());
}

}  // namespace
}  // namespace zevr::serve
