#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zevr::native_text {

// A std::filesystem path from a UTF-8 name and back. On Windows a path made
// from a narrow string, and string(), use the ANSI code page, which holds
// few scripts; these go through UTF-16.
std::filesystem::path pathOf(std::string_view utf8);
std::string utf8Of(const std::filesystem::path& path);

}  // namespace zevr::native_text
