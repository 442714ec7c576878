// Two runs finishing the same new output: the one that finishes second
// fails as if the file had been there when it looked, and leaves nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "output_file.h"

namespace zevr::mux {
namespace {

namespace fs = std::filesystem;

class OutputFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets a folder named after itself, so tests of this fixture do not see each
        // other's files.
        folder_ = fs::temp_directory_path() / (std::string("zevr-mux-") + test->name());
        // Clears what an aborted earlier run may have left, since the tests count and list
        // everything in the folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const char* name) const { return (folder_ / name).string(); }
    // Directory order is unspecified, so callers compare the whole list only where a single name
    // is expected.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_))
            found.push_back(entry.path().filename().string());
        return found;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Opens a recording and writes the text, but does not commit it. It returns null on failure
    // because GoogleTest's ASSERT macros work only in functions returning void; callers must check
    // the pointer themselves.
    static std::unique_ptr<RecordingOutput> opened(const std::string& output, bool overwrite,
                                                   const char* text) {
        auto target = resolveOutput("", output, overwrite);
        EXPECT_TRUE(target) << target.error();
        if (!target) return nullptr;
        auto recording = RecordingOutput::open(*target, {});
        EXPECT_TRUE(recording) << recording.error();
        if (!recording) return nullptr;
        const std::string bytes(text);
        EXPECT_TRUE(
            (*recording)
                ->sink()
                .append(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
        return std::move(*recording);
    }

    fs::path folder_;
};

TEST_F(OutputFolder, TheSecondFinisherOfANewFileFailsAndRemovesItsTemporaryFile) {
    const std::string output = path("out.zevr");
    auto first = opened(output, false, "first");
    auto second = opened(output, false, "second");  // both looked before either finished
    ASSERT_TRUE(first && second);
    // The output's own name does not exist yet, and each run has a separate temporary file in the
    // same folder.
    EXPECT_EQ(names().size(), 2u) << "two temporary files";
    ASSERT_TRUE(first->commit());
    const auto late = second->commit();
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "the output " + output + " already exists (use -y to replace it)");
    // The listing below is taken only after the failed run is destroyed, so its temporary file
    // must be gone by then.
    second.reset();
    EXPECT_EQ(contents(output), "first");
    EXPECT_EQ(names(), std::vector<std::string>{"out.zevr"});
}

TEST_F(OutputFolder, AFileThatAppearsWhileWritingIsKept) {
    const std::string output = path("out.zevr");
    auto run = opened(output, false, "recording");
    ASSERT_TRUE(run);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // commit.
    std::ofstream(output, std::ios::binary) << "made meanwhile";
    EXPECT_FALSE(run->commit());
    run.reset();
    EXPECT_EQ(contents(output), "made meanwhile");
    EXPECT_EQ(names(), std::vector<std::string>{"out.zevr"});
}

// Both runs were opened with overwrite, so the second commit succeeds although the first has just
// replaced "older"; the last commit decides the contents.
TEST_F(OutputFolder, WithOverwriteTheLaterFinisherReplaces) {
    const std::string output = path("out.zevr");
    std::ofstream(output, std::ios::binary) << "older";
    auto first = opened(output, true, "first");
    auto second = opened(output, true, "second");
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->commit());
    ASSERT_TRUE(second->commit());
    EXPECT_EQ(contents(output), "second");
    EXPECT_EQ(names(), std::vector<std::string>{"out.zevr"});
}

TEST_F(OutputFolder, AnUnfinishedRunLeavesNothing) {
    auto run = opened(path("out.zevr"), false, "half");
    ASSERT_TRUE(run);
    // Destroying a recording that was never committed must remove its temporary file and create no
    // output.
    run.reset();
    EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace zevr::mux
