// Seek times in the forms users write them, and everything else refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "seek_time.h"
#include "version_text.h"

namespace zevr::test {
namespace {

struct Accepted {
    const char* text;
    std::uint32_t ms;
};

class SeekTimeAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(SeekTimeAccepted, GivesMilliseconds) {
    // Comparing whole optionals makes a refused text fail its row as nullopt, with nothing
    // dereferenced.
    EXPECT_EQ(player::parseSeekTime(GetParam().text), std::optional<std::uint32_t>(GetParam().ms));
}

// Colon fields count from the right as seconds, minutes, hours: "1:3" is 60000 + 3000 = 63000.
// Hours have no cap of their own; the 32-bit result is the limit, and 1193:02:47.295 meets it
// exactly: 4294800000 + 120000 + 47295 = 4294967295.
INSTANTIATE_TEST_SUITE_P(Forms, SeekTimeAccepted,
                         ::testing::Values(Accepted{"1500", 1500}, Accepted{"0", 0}, Accepted{"007", 7},
                                           Accepted{"4294967295", 4294967295u}, Accepted{"1.5s", 1500},
                                           Accepted{"90s", 90000}, Accepted{"0s", 0}, Accepted{"1.25s", 1250},
                                           Accepted{"2.0004s", 2000},  // below a millisecond: dropped
                                           Accepted{"4294967.295s", 4294967295u}, Accepted{"1:30", 90000},
                                           Accepted{"0:00", 0}, Accepted{"1:3", 63000},
                                           Accepted{"59:59.999", 3599999}, Accepted{"1:30.5", 90500},
                                           Accepted{"1:02:03.250", 3723250}, Accepted{"0:00:01", 1000},
                                           Accepted{"100:00:00", 360000000},
                                           Accepted{"1193:02:47.295", 4294967295u}, Accepted{"1500ms", 1500},
                                           Accepted{"0ms", 0}, Accepted{"007ms", 7},
                                           Accepted{"4294967295ms", 4294967295u}));

class SeekTimeRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(SeekTimeRefused, IsNotATime) {
    // The quotes make an empty text or a space at either end visible in the failure message.
    EXPECT_EQ(player::parseSeekTime(GetParam()), std::nullopt) << '"' << GetParam() << '"';
}

// Several rows sit just past an accepted one: 4294967296 and 1193:02:47.296 are one millisecond
// over the 32-bit limit. A fraction needs the unit s or a colon form, so "1.5" is refused. Minutes
// and seconds stay below 60 in colon forms, even when minutes lead, hence "90:00".
INSTANTIATE_TEST_SUITE_P(Forms, SeekTimeRefused,
                         ::testing::Values("", "-5", "+5", " 5", "5 ", "1.5", "1,5s", "1.5S", "s", ".5s",
                                           "1.s", "1e3", "0x10", "soon", "4294967296", "4294967.296s",
                                           "99999999999999999999999", "99999999999999999999999s", "90:00",
                                           "1:60", "1:2:60", "1:60:00", "100:00", ":30", "1:", "1::30",
                                           "1:30s", "1:02:03.", "1:02:03.25.0", "1:2:3:4", "1193:02:47.296",
                                           "9999999999:00:00", "-1:30", "1:-30", "ms", "1.5ms", "1.ms",
                                           "1500MS", "1500mS", "1500 ms", "1500msec", "1500sm", "1500mss",
                                           "1:30ms", "4294967296ms", "-5ms", "0x10ms"));

// Ties the help text to the parser: a form listed here must both appear in kSeekTimeForms and
// parse.
TEST(SeekTimeForms, NameEveryForm) {
    const std::string forms = player::kSeekTimeForms;
    for (const char* form : {"1500", "1500ms", "1.5s", "90s", "1:30", "1:02:03.250"}) {
        EXPECT_NE(forms.find(form), std::string::npos) << form;
        // Tests only that a value came back; SeekTimeAccepted checks the values of these same
        // texts.
        EXPECT_TRUE(player::parseSeekTime(form)) << form;
    }
}

struct Version {
    std::uint32_t number;
    const char* text;
};

class VersionText : public ::testing::TestWithParam<Version> {};

// Fields run from the top bits down and print in decimal: 0x12345678 splits into 0x1, 0x23, 0x45
// and 0x678, giving 1.35.69.1656.
TEST_P(VersionText, ReadsFourFieldsOf4_8_8And12Bits) {
    EXPECT_EQ(player::versionText(GetParam().number), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Numbers, VersionText,
                         ::testing::Values(Version{0x10000000u, "1.0.0.0"}, Version{0u, "0.0.0.0"},
                                           Version{0x12345678u, "1.35.69.1656"},
                                           Version{0xFFFFFFFFu, "15.255.255.4095"},
                                           Version{0x00100001u, "0.1.0.1"}));

}  // namespace
}  // namespace zevr::test
