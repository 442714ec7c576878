// A fixed playback with seeks, and what the host saw at each of its steps,
// as text that two runs can be compared by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "rma/rma.h"

namespace zevr::test {

struct ScriptStep {
    enum class Kind { Open, FileHeader, StreamHeader, Packet, Seek };
    Kind kind;
    rma::UINT32 time = 0;  // Seek only
};

// Open, both headers, then frames with two seeks between them, and more
// packet requests than there are frames, so that the stream ends.
std::vector<ScriptStep> playbackWithSeeks();

// One line per step: the request's result and every answer it drew, packets
// with their time, fragment header and a digest of their bytes, headers with
// their property names.
struct StepRecord {
    ScriptStep::Kind kind;
    std::string outcome;
    unsigned factoryCallsBefore = 0;
    unsigned factoryCallsAfter = 0;
    int fragment = -1;  // the fragment number of the packet the step drew, if one
};

// Runs the script on a component made by the module's entry point, then
// Close and the last Release. The ledger's problems are left in `problems`.
struct ScriptRun {
    std::vector<StepRecord> steps;
    std::vector<std::string> reports;
    std::vector<host::Kind> factoryCalls;  // the class of every CreateInstance call, in order
    std::string fileCalls;                 // "Init 5, Seek 0, Read 88, ..."
    std::string problems;
};

ScriptRun runScript(const std::vector<ScriptStep>& script, std::vector<std::uint8_t> file,
                    host::MemoryFileObject::Mode mode, unsigned failingFactoryCall,
                    const std::vector<host::MemoryFileObject::Fault>& fileFaults = {});

std::string describeEvent(const host::FormatResponse::Event& event);

}  // namespace zevr::test
