// The human summary of a playing.
#pragma once

#include <string>

#include "play_context.h"
#include "play_report.h"

namespace zevr::player {

std::string summaryText(const PlayReport& report, const PlayContext& context);

// One line per error of any kind, for --quiet.
std::string errorLines(const PlayReport& report);

}  // namespace zevr::player
