#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zevr::mux {

// The six characters that the unique part of a temporary name replaces.
inline constexpr std::string_view kUniquePlaceholder = "XXXXXX";

// The name of the temporary file that becomes `name` once it is finished:
// ".NAME.XXXXXX" when that is at most `room` characters, else one that keeps
// only as much of NAME as leaves it no longer than NAME itself (".NAM.XXXXXX"),
// so that it fits wherever the output's name fits.
std::string temporaryName(std::string_view name, std::size_t room);

}  // namespace zevr::mux
