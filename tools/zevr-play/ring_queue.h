// A first-in first-out queue over one growing array. Unlike std::deque it
// allocates only when it grows past its largest size so far, so a queue that
// is filled and drained in a steady rhythm never allocates again. The first
// item is kept beside the array, which holds the rest: a queue that holds
// one item at a time, as the host's loop and its file object's completions
// mostly do, never touches the array.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace zevr::player {

template <class T>
class RingQueue {
public:
    bool empty() const noexcept { return count_ == 0; }
    std::size_t size() const noexcept { return count_; }

    void push(T item) {
        if (count_ == 0) {
            first_ = std::move(item);
            count_ = 1;
            return;
        }
        if (count_ - 1 == slots_.size()) {
            grow();
        }
        slots_[(head_ + count_ - 1) & (slots_.size() - 1)] = std::move(item);
        ++count_;
    }

    // The queue must not be empty.
    T pop() noexcept {
        T item = std::move(first_);
        first_ = T{};
        if (--count_ > 0) {
            first_ = std::move(slots_[head_]);
            slots_[head_] = T{};
            head_ = (head_ + 1) & (slots_.size() - 1);
        }
        return item;
    }

    void clear() noexcept {
        while (!empty()) {
            pop();
        }
    }

private:
    // The size stays a power of two, so that wrapping is a mask. Out of
    // line: it runs only while the queue is still growing.
    [[gnu::noinline]] void grow() {
        std::vector<T> bigger(slots_.empty() ? 8 : slots_.size() * 2);
        for (std::size_t i = 0; i + 1 < count_; ++i) {
            bigger[i] = std::move(slots_[(head_ + i) & (slots_.size() - 1)]);
        }
        slots_ = std::move(bigger);
        head_ = 0;
    }

    T first_{};             // the first item, while there is one
    std::vector<T> slots_;  // the items after it, from head_ on
    std::size_t head_ = 0;
    std::size_t count_ = 0;  // first_ and those in slots_
};

}  // namespace zevr::player
