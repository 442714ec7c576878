#pragma once

#include <cstdio>
#include <string_view>

namespace zevr::native_text {

// Writes UTF-8 text: as it is to a pipe or a file, and to a Windows console
// through the wide console API, which shows every script. False when the
// text could not be written.
bool writeText(std::FILE* stream, std::string_view text);

}  // namespace zevr::native_text
