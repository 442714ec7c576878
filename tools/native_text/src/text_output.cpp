#include "zevr/native_text/text_output.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <string>

#include "zevr/native_text/wide_path.h"
#endif

namespace zevr::native_text {

bool writeText(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
    // A console shows UTF-16 whatever its code page; anything else gets the UTF-8 bytes.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring wide = widen(text);
        DWORD written = 0;
        return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
    }
#endif
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace zevr::native_text
