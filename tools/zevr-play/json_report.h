// --json: the summary as one JSON document.
#pragma once

#include "json_values.h"
#include "play_context.h"
#include "play_report.h"

namespace zevr::player {

Json jsonReport(const PlayReport& report, const PlayContext& context);

}  // namespace zevr::player
