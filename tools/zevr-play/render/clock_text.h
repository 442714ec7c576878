// A time as a person reads it on a player: h:mm:ss, seconds truncated.
#pragma once

#include <cstdint>
#include <string>

namespace zevr::render {

std::string clockText(std::uint32_t milliseconds);

}  // namespace zevr::render
