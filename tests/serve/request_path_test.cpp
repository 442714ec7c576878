/*
 * Runs a table of request paths through recordingPath and checks that each is either decoded to a
 * relative path without its leading slash or refused with an empty optional.
 */
#include "request_path.h"

#include <gtest/gtest.h>

namespace zevr::serve {
namespace {

struct PathCase {
    const char* url;
    const char* expected;  // nullptr: refused
};

TEST(RecordingPath, DecodesOrRefuses) {
    // Percent escapes count as what they decode to: "/%2e%2e/a.zevr" is refused like "/../a.zevr",
    // while "/..%2e" gives "...", an ordinary name. An escaped slash is refused although a plain
    // one separates folders. "%2" at the end and "%zz" are not complete hexadecimal escapes.
    const PathCase cases[] = {
        {"/a.zevr", "a.zevr"},
        {"/cam1/morning.zevr", "cam1/morning.zevr"},
        {"/my%20cam.zevr", "my cam.zevr"},
        {"/%41%62c.zevr", "Abc.zevr"},
        {"/a%2ezevr", "a.zevr"},
        {"/..%2e", "..."},
        {"", nullptr},
        {"a.zevr", nullptr},
        {"/", nullptr},
        {"/../a.zevr", nullptr},
        {"/cam1/../a.zevr", nullptr},
        {"/./a.zevr", nullptr},
        {"/%2e%2e/a.zevr", nullptr},
        {"/%2E%2E/a.zevr", nullptr},
        {"/.%2e/a.zevr", nullptr},
        {"/cam1%2fa.zevr", nullptr},
        {"/cam1%2Fa.zevr", nullptr},
        {"/cam1%5ca.zevr", nullptr},
        {"/a%00.zevr", nullptr},
        {"//etc/passwd", nullptr},
        {"/cam1//a.zevr", nullptr},
        {"/cam1/", nullptr},
        {"/a%2", nullptr},
        {"/a%zz.zevr", nullptr},
        {"/a\\..\\b.zevr", nullptr},
    };
    for (const PathCase& c : cases) {
        const std::optional<std::string> got = recordingPath(c.url);
        if (c.expected == nullptr) {
            EXPECT_FALSE(got.has_value()) << c.url << " gave " << got.value_or("");
        } else {
            // ASSERT leaves the test here, so an empty optional is not dereferenced below.
            ASSERT_TRUE(got.has_value()) << c.url;
            EXPECT_EQ(*got, c.expected) << c.url;
        }
    }
}

}  // namespace
}  // namespace zevr::serve
