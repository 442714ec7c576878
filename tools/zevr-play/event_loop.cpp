/*
 * Takes one task per turn and tests the limit first, so a limit of 0 runs nothing.
 */
#include "event_loop.h"

namespace zevr::player {

std::size_t EventLoop::run(std::size_t limit) {
    std::size_t ran = 0;
    while (ran < limit && runOne()) {
        ++ran;
    }
    return ran;
}

}  // namespace zevr::player
