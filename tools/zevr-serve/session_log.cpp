/*
 * Writes text and a newline to stdout, then flushes.
 */
#include "session_log.h"

#include <cstdio>

namespace zevr::serve {

void SessionLog::line(const std::string& text) {
    // Held through the flush so threads sharing this object can't split a line.
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace zevr::serve
