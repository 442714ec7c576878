// A file object whose Init, Seek or Read returns a failure and never
// completes that call. The reader takes such a call as completed with the
// code it returned, so a playback with seeks goes exactly as it goes with a
// file object that completes the same call inside itself with the same
// failure: every request the component accepts is answered, and every
// reference is given back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "play_script.h"
#include "zevr/writer/recording_builder.h"

namespace zevr::test {
namespace {

using Mode = host::MemoryFileObject::Mode;
using Fault = host::MemoryFileObject::Fault;
using FaultAction = host::MemoryFileObject::FaultAction;

std::vector<std::uint8_t> recording() {
    writer::RecordingPlan plan;  // sixteen frames of one and two fragments, key frames 0 and 8
    return writer::buildRecording(plan);
}

// Init, Seek and Read calls of a run, Close left out.
unsigned operationCalls(const std::string& calls) {
    std::istringstream in(calls);
    std::string call;
    unsigned count = 0;
    while (std::getline(in, call, ',')) {
        if (call.find("Close") == std::string::npos) {
            ++count;
        }
    }
    return count;
}

Fault failingCall(unsigned nth, FaultAction action) {
    Fault fault;
    fault.nth = nth;  // of any operation
    fault.action = action;
    fault.status = rma::PNR_INVALID_FILE;
    return fault;
}

TEST(FailedFileCall, EachCallOfAPlaybackFailedWithoutCompletionGoesAsIfItCompletedInsideWithThatFailure) {
    const auto script = playbackWithSeeks();
    for (const Mode mode : {Mode::Immediate, Mode::Deferred}) {
        SCOPED_TRACE(mode == Mode::Immediate ? "completions inside the calls" : "completions deferred");
        const ScriptRun clean = runScript(script, recording(), mode, 0);
        ASSERT_EQ(clean.problems, "");
        const unsigned calls = operationCalls(clean.fileCalls);
        // Open, both headers, sixteen frames and two seeks, each of them reached.
        ASSERT_GE(calls, 3u + 6u + 16u + 2u) << clean.fileCalls;

        unsigned changed = 0;
        for (unsigned nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE("call " + std::to_string(nth) + " fails");
            const ScriptRun silent =
                runScript(script, recording(), mode, 0, {failingCall(nth, FaultAction::RefuseCall)});
            const ScriptRun inside =
                runScript(script, recording(), mode, 0, {failingCall(nth, FaultAction::FailInCall)});
            EXPECT_EQ(silent.problems, "");
            EXPECT_EQ(inside.problems, "");
            EXPECT_EQ(silent.fileCalls, inside.fileCalls);
            EXPECT_EQ(silent.reports, inside.reports);
            ASSERT_EQ(silent.steps.size(), inside.steps.size());
            for (std::size_t i = 0; i < silent.steps.size(); ++i) {
                EXPECT_EQ(silent.steps[i].outcome, inside.steps[i].outcome) << "step " << i;
                // A request taken is answered before the host's next step.
                if (silent.steps[i].outcome == "result 0") {
                    ADD_FAILURE() << "step " << i << " was accepted and never answered";
                }
                if (silent.steps[i].outcome != clean.steps[i].outcome) {
                    ++changed;
                }
            }
        }
        // The failures were felt: most of them change what the host sees.
        EXPECT_GT(changed, calls / 2);
    }
}

}  // namespace
}  // namespace zevr::test
