/*
 * Runs a table of made-up file starts and sizes through diagnoseRefusedFile and checks how the
 * returned explanation begins, or that there is none.
 */
#include "file_diagnosis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zevr::player {
namespace {

// The signature fills bytes 72 to 75; what is not copied in stays zero, such as the RIFF size at 4
// to 7. Copying a fixed 4 bytes lets a signature of zeros through whole.
std::vector<std::uint8_t> aviStart(const char* signature) {
    std::vector<std::uint8_t> bytes(88, 0);
    std::memcpy(bytes.data(), "RIFF", 4);
    std::memcpy(bytes.data() + 8, "AVI LIST", 8);
    std::memcpy(bytes.data() + 72, signature, 4);
    return bytes;
}

TEST(FileDiagnosis, SaysWhyAFileIsNoRecording) {
    struct Case {
        const char* name;
        std::uint64_t size;
        std::vector<std::uint8_t> first;
        const char* said;  // empty: nothing to say
    };
    const std::vector<std::uint8_t> text(88, 'x');
    // Cut to 50 bytes, this start no longer reaches the signature at 72, so that case must be
    // explained by its length.
    const std::vector<std::uint8_t> signedStart = aviStart("ZVR ");
    const Case cases[] = {
        {"empty", 0, {}, "f.zevr is empty"},
        {"short", 50, std::vector<std::uint8_t>(50, 0),
         "f.zevr is too short for a recording: 50 bytes, where a recording's header region alone takes 2048"},
        {"the start of an AVI file, too short for the signature", 50,
         std::vector<std::uint8_t>(signedStart.begin(), signedStart.begin() + 50),
         "f.zevr is too short for a recording: 50 bytes"},
        {"an AVI file without the signature", 100000, aviStart("\0\0\0\0"),
         "f.zevr is an AVI file without the recording signature; zevr-mux converts it into a recording: "
         "zevr-mux f.zevr OUT.zevr"},
        {"a signed recording of another version", 100000, signedStart, ""},
        {"a long file of something else", 100000, text, ""},
    };
    for (const Case& c : cases) {
        const auto said = diagnoseRefusedFile("f.zevr", c.size, c.first);
        if (c.said[0] == '\0') {
            EXPECT_FALSE(said) << c.name << ": " << said.value_or("");
        } else {
            // ASSERT, not EXPECT: the next line dereferences said.
            ASSERT_TRUE(said) << c.name;
            // rfind from position 0 can match at the start alone, so this compares a prefix, and
            // an expected text may stop early, as at "50 bytes".
            EXPECT_EQ(said->rfind(c.said, 0), 0u) << c.name << ": " << *said;
        }
    }
}

}  // namespace
}  // namespace zevr::player
