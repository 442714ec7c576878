#include "progress_bar.h"

#include <algorithm>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zevr::player {

bool ProgressBar::isTerminal(std::FILE* file) noexcept {
#ifdef _WIN32
    return _isatty(_fileno(file)) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}

void ProgressBar::streamHeader(const player::Header& header) {
    for (const auto& property : header.properties) {
        if (property.name == "Duration" && property.kind == player::PooledValues::Kind::ULONG32) {
            duration_ = property.value;
        }
    }
}

void ProgressBar::packet(const player::PacketView& packet) {
    if (duration_ == 0) {
        return;
    }
    const int percent =
        static_cast<int>(std::min<std::uint64_t>(100, std::uint64_t{packet.time} * 100 / duration_));
    if (percent == shown_) {
        return;
    }
    shown_ = percent;
    constexpr int kWidth = 40;
    char bar[kWidth + 1];
    const int filled = percent * kWidth / 100;
    for (int i = 0; i < kWidth; ++i) {
        bar[i] = i < filled ? '#' : '.';
    }
    bar[kWidth] = '\0';
    std::fprintf(out_, "\r[%s] %3d%%  %u / %u ms", bar, percent, static_cast<unsigned>(packet.time),
                 static_cast<unsigned>(duration_));
    std::fflush(out_);
}

void ProgressBar::clear() noexcept {
    if (shown_ >= 0) {
        std::fprintf(out_, "\r%*s\r", 70, "");
        std::fflush(out_);
        shown_ = -1;
    }
}

}  // namespace zevr::player
