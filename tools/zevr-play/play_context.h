// What the summary and the JSON document say about the run itself, beside
// what the component answered.
#pragma once

#include <cstdint>
#include <string>

#include "player.h"

namespace zevr::player {

struct PlayContext {
    std::string file;
    std::uint64_t fileSize = 0;
    std::string module;
    player::PlayOutcome outcome;
    int exitStatus = 0;
};

// 0 when the recording played to StreamDone as far as its stream header
// announces, or to the packet limit, with no error report, no broken
// fragment and no fault of the exchange; else 1.
int exitStatusFor(const player::PlayOutcome& outcome);

}  // namespace zevr::player
