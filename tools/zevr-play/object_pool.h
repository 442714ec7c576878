// Recycles host objects: an object whose last reference goes comes back
// here and is handed out again by the next acquire, so that playing makes
// no allocation per packet once the pool has grown to what one frame needs.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace zevr::player {

template <class T>
class ObjectPool {
public:
    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // An object holding one reference for the caller: the most recently
    // recycled one, or a new one when none is free.
    T* acquire() {
        if (freeCount_ == 0) {
            return make();
        }
        T* chosen = free_[--freeCount_];
        chosen->takeCreationReference();
        return chosen;
    }

    // The same, but among the free ones it takes the one that `better` ranks
    // first (better(a, b): a is preferred over b).
    template <class Better>
    T* acquire(Better better) {
        if (freeCount_ == 0) {
            return make();
        }
        std::size_t best = freeCount_ - 1;  // the most recently recycled
        for (std::size_t i = 0; i + 1 < freeCount_; ++i) {
            if (better(*free_[i], *free_[best])) {
                best = i;
            }
        }
        T* chosen = free_[best];
        free_[best] = free_[--freeCount_];
        chosen->takeCreationReference();
        return chosen;
    }

    // Called by the object when its last reference goes. Never allocates:
    // the free list has a slot for every object made.
    void recycle(T* object) noexcept {
        if (freeCount_ < free_.size()) {
            free_[freeCount_++] = object;
        }
    }

    std::size_t created() const noexcept { return all_.size(); }
    std::size_t inUse() const noexcept { return all_.size() - freeCount_; }

private:
    T* make() {
        free_.resize(all_.size() + 1);
        all_.push_back(std::make_unique<T>(*this));
        T* made = all_.back().get();
        made->takeCreationReference();
        return made;
    }

    std::vector<std::unique_ptr<T>> all_;
    // Slots [0, freeCount_) hold the free objects; there are as many slots
    // as objects.
    std::vector<T*> free_;
    std::size_t freeCount_ = 0;
};

}  // namespace zevr::player
