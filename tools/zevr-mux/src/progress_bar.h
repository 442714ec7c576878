#pragma once

#include <cstddef>
#include <cstdio>

namespace zevr::mux {

// A one-line bar on a terminal, redrawn only when its percentage changes.
class ProgressBar {
public:
    explicit ProgressBar(std::FILE* terminal) : terminal_(terminal) {}
    // Draws nothing unless `stream` is a terminal.
    static ProgressBar forStream(std::FILE* stream);

    void update(std::size_t done, std::size_t total);
    void finish();

private:
    std::FILE* terminal_;
    int shownPercent_ = -1;
};

}  // namespace zevr::mux
