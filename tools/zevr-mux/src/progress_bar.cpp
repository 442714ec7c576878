/*
 * Draws a progress line over itself with a carriage return, and finish ends it with a newline; a
 * null stream disables both.
 */
#include "progress_bar.h"

#include <unistd.h>
#include <string>

namespace zevr::mux {

ProgressBar ProgressBar::forStream(std::FILE* stream) {
    return ProgressBar(isatty(fileno(stream)) ? stream : nullptr);
}

void ProgressBar::update(std::size_t done, std::size_t total) {
    if (terminal_ == nullptr || total == 0) return;
    // Rounds down, so 999 of 1000 shows 99. done must not exceed total, or the padding length
    // below turns negative.
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    constexpr int kWidth = 40;
    const int filled = percent * kWidth / 100;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kWidth - filled), ' ');
    std::fprintf(terminal_, "\r[%s] %3d%% %zu/%zu frames", bar.c_str(), percent, done, total);
    std::fflush(terminal_);
}

void ProgressBar::finish() {
    if (terminal_ == nullptr || shownPercent_ < 0) return;
    std::fputc('\n', terminal_);
    // A second finish then prints nothing.
    shownPercent_ = -1;
}

}  // namespace zevr::mux
