// What the summary and the JSON document say about the run itself, beside
// what the component answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player.h"

namespace zevr::player {

// What the renderer's decoder refused, when anything was decoded.
struct DecodeSummary {
    struct Refusal {
        std::uint32_t frame = 0;
        std::string text;
    };
    std::size_t count = 0;
    std::vector<Refusal> first;  // the first ones only
};

struct PlayContext {
    std::string file;
    std::uint64_t fileSize = 0;
    std::string module;
    player::PlayOutcome outcome;
    std::optional<DecodeSummary> decoding;
    // A write that failed after the playing (the contact sheet, the last
    // pictures): why.
    std::optional<std::string> failure;
    // Why the module refused the file, when the file itself tells.
    std::optional<std::string> note;
    // The signal that ended the run early.
    std::optional<int> interruptedBy;
    int exitStatus = 0;
};

// 0 when the recording played to StreamDone as far as its stream header
// announces, or to the packet limit, with no error report, no broken
// fragment and no fault of the exchange; else 1.
int exitStatusFor(const player::PlayOutcome& outcome);

}  // namespace zevr::player
