// The allocation-failure sweep: one playback with seeks, run once for every
// CreateInstance call it makes, with that call failing. Each run must end
// with the answer defined for the object that could not be made, go on as
// that answer implies, and give back every reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "play_script.h"
#include "zevr/writer/recording_builder.h"

namespace zevr::test {
namespace {

using Kind = ScriptStep::Kind;
using Mode = host::MemoryFileObject::Mode;

const std::string kEnded = "result 0; StreamDone 0";
const std::string kRefused = "result " + std::to_string(rma::PNR_UNEXPECTED);
const std::string kOutOfMemory = std::to_string(rma::PNR_OUTOFMEMORY);

std::vector<std::uint8_t> recording() {
    writer::RecordingPlan plan;  // sixteen frames of one and two fragments, key frames 0 and 8
    plan.prerollMs = 500;
    return writer::buildRecording(plan);
}

struct Expected {
    std::vector<std::string> outcomes;
    std::vector<std::string> reports;
};

std::vector<std::string> outcomesOf(const ScriptRun& run) {
    std::vector<std::string> outcomes;
    for (const auto& step : run.steps) {
        outcomes.push_back(step.outcome);
    }
    return outcomes;
}

// From some step on, no stream can be delivered: every packet request ends
// the stream at once and every seek is refused.
void nothingToDeliverAfter(const ScriptRun& clean, std::size_t step, std::vector<std::string>& outcomes) {
    for (std::size_t i = step + 1; i < clean.steps.size(); ++i) {
        if (clean.steps[i].kind == Kind::Packet) {
            outcomes[i] = kEnded;
        } else if (clean.steps[i].kind == Kind::Seek) {
            outcomes[i] = kRefused;
        }
    }
}

std::string withoutProperty(std::string outcome, const std::string& name) {
    const std::string word = " " + name;
    const auto at = outcome.find(word);
    if (at != std::string::npos) {
        outcome.erase(at, word.size());
    }
    return outcome;
}

// The stream header's property names, as the clean run's answer lists them.
std::string propertyNames(const std::string& streamHeaderOutcome) {
    const std::string marker = "StreamHeaderReady status 0";
    const auto at = streamHeaderOutcome.find(marker);
    return at == std::string::npos ? "" : streamHeaderOutcome.substr(at + marker.size());
}

// A fragment buffer or packet that cannot be made ends the stream in place
// of that packet; the next request starts the frame again from fragment 0,
// so the rest of the run of packet requests is shifted by the fragments
// sent again, until the next seek.
void frameDropped(const ScriptRun& clean, std::size_t step, std::vector<std::string>& outcomes) {
    std::size_t first = step;
    while (first > 0 && clean.steps[first - 1].kind == Kind::Packet) {
        --first;
    }
    std::size_t end = step;
    while (end < clean.steps.size() && clean.steps[end].kind == Kind::Packet) {
        ++end;
    }
    const auto fragment = static_cast<std::size_t>(clean.steps[step].fragment);
    ASSERT_LE(first + fragment, step) << "a frame's fragments run across a seek";
    std::vector<std::string> after;
    for (std::size_t i = step - fragment; i < end; ++i) {
        after.push_back(clean.steps[i].outcome);
    }
    outcomes[step] = kEnded;
    for (std::size_t i = step + 1; i < end; ++i) {
        outcomes[i] = after[i - step - 1];
    }
}

Expected expectedFor(const ScriptRun& clean, unsigned call) {
    Expected expected{outcomesOf(clean), {}};
    std::size_t step = 0;
    while (!(clean.steps[step].factoryCallsBefore < call && call <= clean.steps[step].factoryCallsAfter)) {
        ++step;
    }
    const unsigned within = call - clean.steps[step].factoryCallsBefore;
    const host::Kind made = clean.factoryCalls[call - 1];
    auto& outcomes = expected.outcomes;
    switch (clean.steps[step].kind) {
        case Kind::FileHeader:
            // No set, and no main header copied: the stream header is built
            // from a main header of zeros, so there are no frames and no
            // frame period to seek by.
            EXPECT_EQ(made, host::Kind::Values);
            outcomes[step] = "result 0; FileHeaderReady status " + kOutOfMemory + " no set";
            nothingToDeliverAfter(clean, step, outcomes);
            break;
        case Kind::StreamHeader:
            if (within == 1) {  // the stream header set: no frame count
                EXPECT_EQ(made, host::Kind::Values);
                outcomes[step] = "result 0; StreamHeaderReady status " + kOutOfMemory + " no set";
                nothingToDeliverAfter(clean, step, outcomes);
            } else if (within == 2) {  // the MIME type buffer: that property is left out
                EXPECT_EQ(made, host::Kind::Buffer);
                outcomes[step] = withoutProperty(clean.steps[step].outcome, "MimeType");
            } else {  // the index holder
                EXPECT_EQ(made, host::Kind::Values);
                outcomes[step] = "result 0; StreamDone 0; StreamHeaderReady status " + kOutOfMemory +
                                 propertyNames(clean.steps[step].outcome);
                expected.reports = {"Unable to create Index object"};
                nothingToDeliverAfter(clean, step, outcomes);
            }
            break;
        case Kind::Packet:
            EXPECT_EQ(made, within == 1 ? host::Kind::Buffer : host::Kind::Packet);
            frameDropped(clean, step, outcomes);
            break;
        case Kind::Open:
        case Kind::Seek: ADD_FAILURE() << "step " << step << " made an object"; break;
    }
    return expected;
}

class AllocationSweep : public ::testing::TestWithParam<Mode> {};

TEST_P(AllocationSweep, EveryFailingCreateInstanceEndsWithItsDefinedAnswer) {
    const auto script = playbackWithSeeks();
    const ScriptRun clean = runScript(script, recording(), GetParam(), 0);
    ASSERT_EQ(clean.problems, "");
    ASSERT_TRUE(clean.reports.empty());
    const unsigned calls = static_cast<unsigned>(clean.factoryCalls.size());
    // Four for the headers, two per packet: every frame and both seeks were reached.
    ASSERT_EQ(calls,
              4u + 2u * static_cast<unsigned>(std::count_if(clean.steps.begin(), clean.steps.end(),
                                                            [](const auto& s) { return s.fragment >= 0; })));
    ASSERT_GT(calls, 60u);
    RecordProperty("createInstanceCalls", static_cast<int>(calls));
    ASSERT_EQ(clean.steps.back().outcome, kEnded);

    for (unsigned call = 1; call <= calls; ++call) {
        SCOPED_TRACE("CreateInstance call " + std::to_string(call) + " of " + std::to_string(calls));
        const Expected expected = expectedFor(clean, call);
        const ScriptRun run = runScript(script, recording(), GetParam(), call);
        EXPECT_EQ(run.problems, "");
        EXPECT_EQ(run.reports, expected.reports);
        ASSERT_EQ(run.steps.size(), expected.outcomes.size());
        for (std::size_t i = 0; i < run.steps.size(); ++i) {
            EXPECT_EQ(run.steps[i].outcome, expected.outcomes[i]) << "step " << i;
        }
        if (::testing::Test::HasFailure()) {
            break;  // one failing call is enough to read
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothFileObjects, AllocationSweep, ::testing::Values(Mode::Immediate, Mode::Deferred),
                         [](const ::testing::TestParamInfo<Mode>& mode) {
                             return mode.param == Mode::Immediate ? "Immediate" : "Deferred";
                         });

}  // namespace
}  // namespace zevr::test
