/*
 * Converts between UTF-8 names and filesystem paths, through widen() and narrow() on Windows and
 * by taking the bytes as they are elsewhere.
 */
#include "zevr/native_text/file_path.h"

#include "zevr/native_text/wide_path.h"

namespace zevr::native_text {

std::filesystem::path pathOf(std::string_view utf8) {
#ifdef _WIN32
    return std::filesystem::path(widen(utf8));
#else
    return std::filesystem::path(std::string(utf8));
#endif
}

std::string utf8Of(const std::filesystem::path& path) {
#ifdef _WIN32
    return narrow(path.wstring());
#else
    return path.string();
#endif
}

}  // namespace zevr::native_text
