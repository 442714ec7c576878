// The top of AVI files that their writers never finished: list sizes of 0,
// 0xFFFFFFFF, smaller than what the list holds, or past the end of the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "avi_structure.h"
#include "fixture_bytes.h"

namespace zevr::mux {
namespace {

using testing::Fixture;

constexpr std::uint32_t kFinished = 0xFFFFFFFEu;  // stands for the size a finished file gives

struct Sizes {
    std::uint32_t riff = kFinished;
    std::uint32_t movi = kFinished;
    bool index = true;
    std::size_t cutBy = 0;  // bytes taken from the end
};

struct Layout {
    std::vector<std::uint8_t> bytes;
    std::uint64_t moviType = 0;  // offset of "movi"
    std::uint64_t moviEnd = 0;   // where the frames end
};

// A header list, three frames of stream 0 in a "movi" list, and an index.
Layout aviWith(const Sizes& sizes) {
    const auto header = Fixture{}
                            .chunk("avih", Fixture{}.u32(40000).zeros(52).bytes)
                            .list("strl", Fixture{}
                                              .chunk("strh", Fixture{}.code("vidsMJPG").zeros(48).bytes)
                                              .chunk("strf", Fixture{}.u32(40).u32(8).u32(8).zeros(28).bytes)
                                              .bytes)
                            .bytes;
    Fixture frames;
    for (int k = 0; k < 3; ++k) frames.chunk("00dc", {0xFF, 0xD8, static_cast<std::uint8_t>(k)});
    Fixture index;
    for (std::uint32_t k = 0; k < 3; ++k) index.code("00dc").u32(0x10).u32(4 + 12 * k).u32(3);

    Layout layout;
    Fixture body;
    body.code("AVI ").list("hdrl", header);
    layout.moviType = 12 + body.bytes.size() - 4 + 8;
    const auto moviSize = static_cast<std::uint32_t>(4 + frames.bytes.size());
    body.code("LIST").u32(sizes.movi == kFinished ? moviSize : sizes.movi).code("movi");
    body.bytes.insert(body.bytes.end(), frames.bytes.begin(), frames.bytes.end());
    layout.moviEnd = 8 + body.bytes.size();
    if (sizes.index) body.chunk("idx1", index.bytes);
    Fixture file;
    file.code("RIFF").u32(sizes.riff == kFinished ? static_cast<std::uint32_t>(body.bytes.size())
                                                  : sizes.riff);
    file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
    file.bytes.resize(file.bytes.size() - sizes.cutBy);
    layout.bytes = std::move(file.bytes);
    return layout;
}

Result<AviStructure> scanned(const std::vector<std::uint8_t>& bytes) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("zevr-mux-structure-") + test->name() + ".avi";
    std::replace(name.begin(), name.end(), '/', '-');  // parameterised tests are named "Test/case"
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the removal, which Windows refuses for an open file.
    auto avi = [&path]() -> Result<AviStructure> {
        auto input = InputFile::open(path.string());
        if (!input) return Failure{input.error()};
        return scanAvi(*input);
    }();
    std::filesystem::remove(path);
    return avi;
}

struct UnfinishedCase {
    const char* name;
    Sizes sizes;
    const char* unfinished;  // empty: a finished file
    bool indexFound;
    bool moviToTheFrames;  // the "movi" list ends where its frames do, else at the file's end
};

void PrintTo(const UnfinishedCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class UnfinishedLists : public ::testing::TestWithParam<UnfinishedCase> {};

TEST_P(UnfinishedLists, RunToTheEndOfTheFileOrTheIndexBehindTheFrames) {
    const UnfinishedCase& testCase = GetParam();
    const Layout layout = aviWith(testCase.sizes);
    const auto avi = scanned(layout.bytes);
    ASSERT_TRUE(avi) << avi.error();
    EXPECT_EQ(avi->unfinished.value_or(""), testCase.unfinished);
    EXPECT_FALSE(avi->cut);
    EXPECT_EQ(avi->hasIdx1, testCase.indexFound);
    ASSERT_EQ(avi->moviLists.size(), 1u);
    EXPECT_EQ(avi->moviLists[0].typeOffset, layout.moviType);
    EXPECT_EQ(avi->moviLists[0].end, testCase.moviToTheFrames ? layout.moviEnd : layout.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnfinishedLists,
    ::testing::Values(
        UnfinishedCase{"finished", {}, "", true, true},
        // a recorder killed before it finalised its file
        UnfinishedCase{
            "riff_and_movi_0", {0, 0, false}, "the RIFF chunk gives a size of 0 bytes", false, false},
        UnfinishedCase{
            "riff_0_index_behind", {0, 0, true}, "the RIFF chunk gives a size of 0 bytes", true, true},
        // a writer into a pipe
        UnfinishedCase{"sizes_ffffffff",
                       {0xFFFFFFFFu, 0xFFFFFFFFu, false},
                       "the RIFF chunk gives no size (0xFFFFFFFF)",
                       false,
                       false},
        // GStreamer's avimux into a pipe: the sizes as they stood before the first frame (the
        // list at byte 212, behind the 200-byte header list)
        UnfinishedCase{"movi_4_index_behind",
                       {kFinished, 4, true},
                       "the \"movi\" list at byte 212 gives a size of 4 bytes, less than it holds",
                       true,
                       true},
        UnfinishedCase{"riff_smaller_than_its_headers",
                       {20, kFinished, true},
                       "the RIFF chunk gives a size of 20 bytes, less than it holds",
                       true,
                       true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(UnfinishedLists, AFrameThatTheEndCutsIsTheCut) {
    const Layout layout = aviWith({0, 0, false, 2});
    const auto avi = scanned(layout.bytes);
    ASSERT_TRUE(avi) << avi.error();
    ASSERT_TRUE(avi->cut);
    EXPECT_EQ(avi->cut->what, "the \"00dc\" chunk at byte " + std::to_string(layout.moviEnd - 12));
    ASSERT_EQ(avi->moviLists.size(), 1u);
    EXPECT_TRUE(avi->moviLists[0].cut);
    EXPECT_EQ(avi->unfinished.value_or(""), "the RIFF chunk gives a size of 0 bytes");
}

}  // namespace
}  // namespace zevr::mux
