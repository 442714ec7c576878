#pragma once

#include <string>
#include <string_view>

namespace zevr::native_text {

// UTF-8 and UTF-16, for the wide Windows API. Invalid sequences become
// U+FFFD, so that a name is never cut short.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

}  // namespace zevr::native_text
