#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zevr::mux {

// Players of recordings count whole milliseconds per frame. When the source's
// period is not a whole number of milliseconds the recording runs fast; this
// says by how much, for a source of `scale` / `rate` seconds per frame (0 and 0
// when only `microSecPerFrame` is known), or nothing when the clock keeps time.
std::optional<std::string> clockDriftWarning(std::uint32_t scale, std::uint32_t rate,
                                             std::uint32_t microSecPerFrame);

}  // namespace zevr::mux
