#pragma once

#include <cstdint>
#include <vector>

#include "conversion.h"
#include "result.h"

namespace zevr::mux {

// The header region that the recording of `plan` will have once finished,
// worked out by writing the plan's frames as zeros and keeping only the
// header region. Exact as long as each frame is as long as the table says.
Result<std::vector<std::uint8_t>> finishedHeaderRegion(const ConversionPlan& plan);

}  // namespace zevr::mux
