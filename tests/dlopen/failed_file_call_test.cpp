// The loaded module with a file object that returns a failure from Init,
// Seek or Read and never completes that call. Each such exchange goes as it
// goes when the file object completes the same call inside itself with the
// same failure: the request that the call served gets its failure's answer,
// every request is answered, a seek afterwards plays the recording to its
// end, every reference comes back and the module unloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "host/host.h"
#include "module_library.h"
#include "rma/rma.h"
#include "thirty_frames.h"

namespace zevr::test {
namespace {

using host::FormatResponse;
using EventKind = FormatResponse::EventKind;
using Mode = host::MemoryFileObject::Mode;
using Op = host::MemoryFileObject::Op;
using FaultAction = host::MemoryFileObject::FaultAction;

constexpr rma::PN_RESULT kFailure = rma::PNR_INVALID_FILE;
constexpr std::size_t kMostPackets = 200;  // far more than the recording has fragments

enum class StepKind { Open, FileHeader, StreamHeader, Packet, Seek };

struct Step {
    StepKind kind;
    rma::UINT32 time = 0;  // Seek only
};

// Open, both headers, some frames, a seek into the middle, more frames, then
// back to the start and on until the stream ends.
std::vector<Step> playback() {
    std::vector<Step> steps = {{StepKind::Open}, {StepKind::FileHeader}, {StepKind::StreamHeader}};
    steps.insert(steps.end(), 8, {StepKind::Packet});
    steps.push_back({StepKind::Seek, 15 * kPeriod + 3});
    steps.insert(steps.end(), 4, {StepKind::Packet});
    steps.push_back({StepKind::Seek, 0});
    return steps;
}

std::string statusText(rma::PN_RESULT status) {
    const char* name = rma::resultName(status);
    return name != nullptr ? name : std::to_string(status);
}

std::string describe(const FormatResponse::Event& event) {
    std::string text = host::eventKindName(event.kind);
    if (event.kind == EventKind::StreamDone) {
        return text + " " + std::to_string(event.stream);
    }
    text += " " + statusText(event.status);
    if (event.kind == EventKind::PacketReady) {
        text += " time " + std::to_string(event.time) + " bytes " + std::to_string(event.payload.size());
    }
    return text;
}

// Which call fails: the n-th call of `op` among those that steps of kind
// `during` make (0: the last of them).
struct FailingCall {
    Op op;
    StepKind during;
    unsigned nth;
};

struct Exchange {
    std::vector<StepKind> steps;
    // Per step: the request's result, its answers and the reports it drew:
    // "result PNR_OK; StreamDone 0; report Corrupt file: packet Read failed".
    std::vector<std::string> outcomes;
    std::vector<Op> callOps;             // every file-object call, in order
    std::vector<std::size_t> callSteps;  // the step that made each call
    std::string problems;                // the ledger's, after Close and the last Release
    bool unloaded = false;
};

rma::PN_RESULT request(rma::IRMAFileFormatObject* format, host::Host& host, const Step& step) {
    switch (step.kind) {
        case StepKind::Open: return format->InitFileFormat(nullptr, host.formatResponse(), host.fileObject());
        case StepKind::FileHeader: return format->GetFileHeader();
        case StepKind::StreamHeader: return format->GetStreamHeader(0);
        case StepKind::Packet: return format->GetPacket(0);
        case StepKind::Seek: return format->Seek(step.time);
    }
    return rma::PNR_UNEXPECTED;
}

// Loads the module, runs the playback, then packet requests until
// StreamDone, then Close, the last Release and the unload. The frames
// delivered after the last seek are checked against the recording.
Exchange exchange(Mode mode, const std::vector<host::MemoryFileObject::Fault>& faults) {
    Exchange run;
    const writer::RecordingPlan plan = thirtyFrames();
    ModuleLibrary module;
    if (module.entry() == nullptr) {
        ADD_FAILURE() << module.error();
        return run;
    }
    {
        host::Host host(writer::buildRecording(plan), {.mode = mode});
        for (const auto& fault : faults) {
            host.file().addFault(fault);
        }
        rma::IUnknown* component = nullptr;
        if (module.entry()(&component) != rma::PNR_OK || component == nullptr) {
            ADD_FAILURE() << "no component";
            return run;
        }
        rma::IRMAPlugin* plugin = nullptr;
        rma::IRMAFileFormatObject* format = nullptr;
        EXPECT_EQ(component->QueryInterface(rma::IID_IRMAPlugin, reinterpret_cast<void**>(&plugin)),
                  rma::PNR_OK);
        EXPECT_EQ(component->QueryInterface(rma::IID_IRMAFileFormatObject, reinterpret_cast<void**>(&format)),
                  rma::PNR_OK);
        if (plugin == nullptr || format == nullptr) {
            ADD_FAILURE() << "the component lacks its interfaces";
            return run;
        }
        EXPECT_EQ(plugin->InitPlugin(host.contextUnknown()), rma::PNR_OK);

        const auto& events = host.response().events();
        std::size_t lastSeek = 0;
        const auto take = [&](const Step& step) {
            const std::size_t eventsBefore = events.size();
            const std::size_t callsBefore = host.file().calls().size();
            const std::size_t reportsBefore = host.sink().reports().size();
            std::string outcome = "result " + statusText(request(format, host, step));
            host.file().pumpAll();
            for (std::size_t i = eventsBefore; i < events.size(); ++i) {
                outcome += "; " + describe(events[i]);
            }
            const auto reports = host.sink().texts();
            for (std::size_t i = reportsBefore; i < reports.size(); ++i) {
                outcome += "; report " + reports[i];
            }
            for (std::size_t i = callsBefore; i < host.file().calls().size(); ++i) {
                run.callOps.push_back(host.file().calls()[i].op);
                run.callSteps.push_back(run.steps.size());
            }
            run.steps.push_back(step.kind);
            run.outcomes.push_back(std::move(outcome));
            if (step.kind == StepKind::Seek) {
                lastSeek = eventsBefore;
            }
        };
        for (const Step& step : playback()) {
            take(step);
        }
        const auto ended = [&] { return !events.empty() && events.back().kind == EventKind::StreamDone; };
        for (std::size_t i = 0; i < kMostPackets && !ended(); ++i) {
            take({StepKind::Packet});
        }
        EXPECT_TRUE(ended());
        if (lastSeek < events.size()) {
            EXPECT_EQ(describe(events[lastSeek]), "SeekDone PNR_OK");
            expectFrames(events, lastSeek + 1, plan, 0);
        } else {
            ADD_FAILURE() << "the last seek was never answered";
        }

        EXPECT_EQ(format->Close(), rma::PNR_OK);
        format->Release();
        plugin->Release();
        EXPECT_EQ(component->Release(), 0u);
        run.problems = host.finish();
    }
    run.unloaded = module.unload() && !ModuleLibrary::mapped();
    return run;
}

// The n-th call of `op` (1-based) in the order that host::MemoryFileObject
// counts it, and the step that made it; number 0 when the run has none.
struct CallPlace {
    unsigned number = 0;
    std::size_t step = 0;
};

CallPlace find(const Exchange& run, const FailingCall& failing) {
    CallPlace place;
    unsigned ofOp = 0;
    unsigned during = 0;
    for (std::size_t i = 0; i < run.callOps.size(); ++i) {
        if (run.callOps[i] != failing.op) {
            continue;
        }
        ++ofOp;
        if (run.steps[run.callSteps[i]] == failing.during && (++during == failing.nth || failing.nth == 0)) {
            place = {ofOp, run.callSteps[i]};
        }
    }
    return failing.nth == 0 || during >= failing.nth ? place : CallPlace{};
}

TEST(DlopenHost, EveryRequestIsAnsweredWhenAFileCallFailsWithoutCompleting) {
    struct Case {
        const char* name;
        FailingCall call;
        std::string outcome;  // of the step that made the failing call
    };
    const std::string failed = " " + statusText(kFailure);
    const std::vector<Case> cases = {
        {"the Init of the file object", {Op::Init, StepKind::Open, 1}, "result PNR_OK; InitDone" + failed},
        {"the module's own seek to the first frame",
         {Op::Seek, StepKind::StreamHeader, 0},
         "result PNR_OK; StreamHeaderReady" + failed},
        {"the seek of a Seek request", {Op::Seek, StepKind::Seek, 1}, "result PNR_OK; SeekDone" + failed},
        {"the read of the fourth frame",
         {Op::Read, StepKind::Packet, 4},
         "result PNR_OK; StreamDone 0; report Corrupt file: packet Read failed"},
    };
    for (const Mode mode : {Mode::Immediate, Mode::Deferred}) {
        SCOPED_TRACE(mode == Mode::Immediate ? "completions inside the calls" : "completions deferred");
        const Exchange clean = exchange(mode, {});
        ASSERT_EQ(clean.problems, "");
        ASSERT_TRUE(clean.unloaded);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("failing: ") + c.name);
            const CallPlace place = find(clean, c.call);
            ASSERT_NE(place.number, 0u) << "the playback makes no such call";
            host::MemoryFileObject::Fault fault;
            fault.op = c.call.op;
            fault.nth = place.number;
            fault.status = kFailure;
            fault.action = FaultAction::RefuseCall;
            const Exchange silent = exchange(mode, {fault});
            fault.action = FaultAction::FailInCall;
            const Exchange inside = exchange(mode, {fault});

            EXPECT_EQ(silent.outcomes, inside.outcomes);
            EXPECT_EQ(silent.callOps, inside.callOps);
            const auto unanswered =
                std::find_if(silent.outcomes.begin(), silent.outcomes.end(),
                             [](const auto& outcome) { return outcome.find("; ") == std::string::npos; });
            EXPECT_EQ(unanswered, silent.outcomes.end())
                << "step " << (unanswered - silent.outcomes.begin()) << " was never answered";
            // The failure's own answer, where the run without it had another.
            ASSERT_GT(silent.outcomes.size(), place.step);
            EXPECT_EQ(silent.outcomes[place.step], c.outcome);
            EXPECT_NE(clean.outcomes[place.step], c.outcome);
            EXPECT_EQ(silent.problems, "");
            EXPECT_EQ(inside.problems, "");
            EXPECT_TRUE(silent.unloaded);
            EXPECT_TRUE(inside.unloaded);
        }
    }
}

}  // namespace
}  // namespace zevr::test
