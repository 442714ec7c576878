// A time as a person reads it on a player: h:mm:ss, seconds truncated.
#pragma once

#include <cstdint>
#include <string>

namespace zevr::render {

std::string clockText(std::uint32_t milliseconds);

// h:mm:ss.t, tenths truncated: a contact sheet's label, where a key frame's
// time within its second tells tiles apart.
std::string clockTextTenths(std::uint32_t milliseconds);

}  // namespace zevr::render
