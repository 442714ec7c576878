// With ZEVR_FUZZ_TRACE set, the targets print every host step and answer,
// to follow a saved input by hand.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace zevr::fuzz {

inline bool tracing() {
    static const bool on = std::getenv("ZEVR_FUZZ_TRACE") != nullptr;
    return on;
}

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void
trace(const char* format, ...) {
    if (!tracing()) {
        return;
    }
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace zevr::fuzz
