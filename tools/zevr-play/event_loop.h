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

    // The work that runs next is kept beside the queue, which holds only
    // what comes after it: playing, which posts one task at a time, never
    // goes through the queue.
    void post(Handler handler, void* target) {
        if (next_.handler == nullptr) {
            next_ = Task{handler, target};
        } else {
            tasks_.push(Task{handler, target});
        }
    }

    // Runs the next posted work; false when there was none.
    bool runOne() {
        const Task task = next_;
        if (task.handler == nullptr) {
            return false;
        }
        next_ = tasks_.empty() ? Task{} : tasks_.pop();
        task.handler(task.target);
        return true;
    }

    // Runs posted work, and the work it posts, until none is left or `limit`
    // tasks have run; returns how many ran.
    std::size_t run(std::size_t limit);

    bool idle() const noexcept { return next_.handler == nullptr; }
    std::size_t pending() const noexcept { return (next_.handler != nullptr ? 1 : 0) + tasks_.size(); }
    // Forgets the posted work without running it.
    void clear() noexcept {
        next_ = Task{};
        tasks_.clear();
    }

private:
    struct Task {
        Handler handler = nullptr;
        void* target = nullptr;
    };

    // The posted work that runs first; empty only while the queue is.
    Task next_;
    RingQueue<Task> tasks_;
};

}  // namespace zevr::player
