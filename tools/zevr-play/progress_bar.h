// A progress bar on standard error while a long recording plays, drawn only
// when standard error is a terminal and redrawn only when it changes.
#pragma once

#include <cstdio>

#include "player_observer.h"

namespace zevr::player {

class ProgressBar final : public player::PlayerObserver {
public:
    explicit ProgressBar(std::FILE* terminal) : out_(terminal) {}
    ~ProgressBar() override { clear(); }

    void streamHeader(const player::Header& header) override;
    void packet(const player::PacketView& packet) override;
    // Takes the bar away, so that what follows starts on a clean line.
    void clear() noexcept;

    // Whether the file is a terminal.
    static bool isTerminal(std::FILE* file) noexcept;

private:
    std::FILE* out_;
    rma::UINT32 duration_ = 0;
    int shown_ = -1;  // the percentage on screen
};

}  // namespace zevr::player
