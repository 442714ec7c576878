// Names between UTF-8 and the UTF-16 of the wide Windows API.

#include <gtest/gtest.h>

#include <string>

#include "zevr/native_text/command_line.h"
#include "zevr/native_text/wide_path.h"

namespace zevr::native_text {
namespace {

struct NameCase {
    const char* name;
    std::string utf8;
    std::wstring wide;
};

void PrintTo(const NameCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class Names : public ::testing::TestWithParam<NameCase> {};

// Both directions run on the same pair, so a case belongs here only if its conversion loses
// nothing; malformed input is tested separately below.
TEST_P(Names, GoBothWays) {
    EXPECT_EQ(widen(GetParam().utf8), GetParam().wide);
    EXPECT_EQ(narrow(GetParam().wide), GetParam().utf8);
}

// The emoji is U+1F600: less 0x10000 that leaves 0xF600, whose upper ten bits 0x3D give 0xD83D and
// whose lower ten bits 0x200 give 0xDE00.
INSTANTIATE_TEST_SUITE_P(
    Cases, Names,
    ::testing::Values(NameCase{"ascii", "in.avi", L"in.avi"},
                      NameCase{"latin", "vid\xC3\xA9o", std::wstring{L'v', L'i', L'd', 0xE9, L'o'}},
                      NameCase{"cyrillic", "\xD0\x92\xD0\xB8", std::wstring{0x412, 0x438}},
                      NameCase{"cjk", "\xE6\x97\xA5\xE6\x9C\xAC", std::wstring{0x65E5, 0x672C}},
                      // beyond the first plane: a surrogate pair in UTF-16
                      NameCase{"emoji", "\xF0\x9F\x98\x80",
                               std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}},
                      NameCase{"empty", "", L""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Names, BrokenSequencesBecomeReplacementCharacters) {
    // The literal is split because a hex escape takes every hex digit that follows, and "b" would
    // be read as part of it.
    EXPECT_EQ(widen("a\xFF"
                    "b"),
              (std::wstring{L'a', 0xFFFD, L'b'}));
    EXPECT_EQ(widen("\xC3"), std::wstring(1, static_cast<wchar_t>(0xFFFD))) << "cut short";
    EXPECT_EQ(widen("\xC0\xAF"), std::wstring(2, static_cast<wchar_t>(0xFFFD)))
        << "an overlong slash: a byte that never leads, then a lone continuation byte";
    // These three bytes would decode to U+D800. They become one replacement character together,
    // whereas the two bytes of the overlong slash become one each.
    EXPECT_EQ(widen("\xED\xA0\x80"), std::wstring(1, static_cast<wchar_t>(0xFFFD))) << "an encoded surrogate";
    // EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(narrow(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD") << "a lone surrogate";
}

TEST(CommandLine, PointersEndWithANullLikeArgv) {
    std::vector<std::string> arguments{"zevr-mux", "in.avi", "out.zevr"};
    const auto pointers = argumentPointers(arguments);
    // Three arguments and the closing null pointer.
    ASSERT_EQ(pointers.size(), 4u);
    EXPECT_STREQ(pointers[1], "in.avi");
    EXPECT_EQ(pointers[3], nullptr);
}

}  // namespace
}  // namespace zevr::native_text
