// When a stream counts as ended early: the frames delivered, as their
// packets show them, against the duration that the stream header announces.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "stream_end_check.h"

namespace zevr::test {
namespace {

using player::EarlyEnd;
using player::StreamEndCheck;

struct Shown {
    std::uint32_t frame = 0;
    std::uint32_t time = 0;
};

struct Case {
    const char* name;
    std::optional<std::uint32_t> duration;  // empty: no stream header came
    std::optional<std::uint32_t> seek;      // a seek before the frames
    std::vector<Shown> frames;
    std::optional<EarlyEnd> wanted;
};

std::vector<Shown> framesFrom(std::uint32_t first, std::uint32_t count, std::uint32_t step) {
    std::vector<Shown> frames;
    for (std::uint32_t k = first; k < first + count; ++k) {
        frames.push_back(Shown{k, k * step});
    }
    return frames;
}

class StreamEnd : public ::testing::TestWithParam<Case> {};

TEST_P(StreamEnd, IsEarlyOnlyWhenTheFramesEndBeforeTheDuration) {
    const Case& c = GetParam();
    StreamEndCheck check;
    if (c.duration) {
        check.announce(*c.duration);
    }
    if (c.seek) {
        check.seekDone(*c.seek);
    }
    for (const Shown& shown : c.frames) {
        check.frame(shown.frame, shown.time);
    }
    const std::optional<EarlyEnd> got = check.streamDone();
    ASSERT_EQ(got.has_value(), c.wanted.has_value());
    if (got) {
        EXPECT_EQ(got->endedAt, c.wanted->endedAt);
        EXPECT_EQ(got->duration, c.wanted->duration);
        EXPECT_EQ(got->frameStep, c.wanted->frameStep);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamEnd,
    ::testing::Values(
        Case{"AllFrames", 20000, std::nullopt, framesFrom(0, 500, 40), std::nullopt},
        Case{"CutAfter312Frames", 20000, std::nullopt, framesFrom(0, 312, 40), EarlyEnd{12480, 20000, 40}},
        // One frame short is more than one step short of the end.
        Case{"LastFrameMissing", 20000, std::nullopt, framesFrom(0, 499, 40), EarlyEnd{19960, 20000, 40}},
        Case{"NoStreamHeader", std::nullopt, std::nullopt, framesFrom(0, 3, 40), std::nullopt},
        Case{"NothingDelivered", 1056, std::nullopt, {}, EarlyEnd{0, 1056, std::nullopt}},
        Case{"NoFramesAnnounced", 0, std::nullopt, {}, std::nullopt},
        // A frame period below a millisecond: every frame at 0 ms, duration 0.
        Case{"ZeroPeriod", 0, std::nullopt, framesFrom(0, 16, 0), std::nullopt},
        // Frame 0 alone shows no step: it may last the whole duration.
        Case{"OneFrame", 40, std::nullopt, {{0, 0}}, std::nullopt},
        Case{"FrameZeroOfMany", 20000, std::nullopt, {{0, 0}}, std::nullopt},
        // A later frame alone shows its step: time over frame number.
        Case{"OneFrameAfterASeek", 20000, 10000, {{250, 10000}}, EarlyEnd{10040, 20000, 40}},
        Case{"KeyFrameToTheEndAfterASeek", 20000, 19990, framesFrom(475, 25, 40), std::nullopt},
        Case{"CutAfterASeek", 20000, 1000, framesFrom(25, 100, 40), EarlyEnd{5000, 20000, 40}},
        // Nothing after a seek: the stream got no further than the time asked for.
        Case{"NothingAfterASeek", 1056, 594, {}, EarlyEnd{594, 1056, std::nullopt}},
        Case{"NothingAfterASeekPastTheEnd", 1056, 5000, {}, std::nullopt},
        // Frames passed over (no payload) leave gaps in the numbers, not in the step.
        Case{"GapsInTheNumbers", 400, std::nullopt, {{0, 0}, {1, 40}, {4, 160}, {9, 360}}, std::nullopt},
        Case{"GapsThenCut", 400, std::nullopt, {{0, 0}, {3, 120}, {5, 200}}, EarlyEnd{240, 400, 40}},
        // Times that go backwards measure no step; the latest frame still counts.
        Case{"TimeBackwards", 400, std::nullopt, {{0, 0}, {1, 40}, {2, 20}}, EarlyEnd{60, 400, 40}}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(EarlyEndText, SaysWhereAndOfWhat) {
    EXPECT_EQ(player::earlyEndText(EarlyEnd{12480, 20000, 40}),
              "Stream ended at 12480 ms of the 20000 ms the stream header announces");
}

}  // namespace
}  // namespace zevr::test
