// Seek times as users write them, the forms of ffmpeg's -ss, but with a
// bare number in milliseconds, as scripts have always given it: "1500" or
// "1500ms" (whole milliseconds), "1.5s" and "90s" (seconds), "1:30" (minutes
// and seconds) and "1:02:03.250" (hours, minutes and seconds). Minutes and
// seconds after a colon take one or two digits, below 60. Digits after a
// decimal point below a millisecond are dropped.
#pragma once

#include <optional>
#include <string_view>

#include "rma/types.h"

namespace zevr::player {

// The forms, for messages: "1500 or 1500ms (milliseconds), 1.5s or 90s (seconds), ..."
extern const char kSeekTimeForms[];

// Milliseconds; empty for anything else, or for a time past the 32-bit
// millisecond range.
std::optional<rma::UINT32> parseSeekTime(std::string_view text);

}  // namespace zevr::player
