// The host's event loop: work posted to it runs later, in the order it was
// posted, from the loop itself and never inside the call that posted it. The
// file object delivers its completions through it and the player makes its
// requests through it, so the stack stays flat however long the recording.
#pragma once

#include <cstddef>

#include "ring_queue.h"

namespace zevr::player {

class EventLoop {
public:
    using Handler = void (*)(void* target);

    void post(Handler handler, void* target) { tasks_.push(Task{handler, target}); }

    // Runs the next posted work; false when there was none.
    bool runOne() {
        if (tasks_.empty()) {
            return false;
        }
        const Task task = tasks_.pop();
        task.handler(task.target);
        return true;
    }

    // Runs posted work, and the work it posts, until none is left or `limit`
    // tasks have run; returns how many ran.
    std::size_t run(std::size_t limit);

    bool idle() const noexcept { return tasks_.empty(); }
    std::size_t pending() const noexcept { return tasks_.size(); }
    // Forgets the posted work without running it.
    void clear() noexcept { tasks_.clear(); }

private:
    struct Task {
        Handler handler = nullptr;
        void* target = nullptr;
    };

    RingQueue<Task> tasks_;
};

}  // namespace zevr::player
