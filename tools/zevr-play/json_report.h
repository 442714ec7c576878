// --json: the summary as one JSON document.
#pragma once

#include <string>

#include "json_values.h"
#include "play_context.h"
#include "play_report.h"

namespace zevr::player {

Json jsonReport(const PlayReport& report, const PlayContext& context);

// The document of a run that could not play `file`: the reason, as the
// line on standard error gives it, in "error"'s "message".
Json jsonRefusal(const std::string& file, const std::string& message, int exitStatus);

}  // namespace zevr::player
