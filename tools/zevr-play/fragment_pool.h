// The component's buffers and packets, made and recycled in pairs. A
// fragment is a buffer asked for, then a packet that takes the buffer and is
// handed over, then given back: one pair serves it, the packet's last
// reference gives back the buffer it holds without a virtual call, and the
// pair returns to the free list in one step once both halves are free.
//
// Any other order works as well, only with a half of a pair left unused for
// a while: a buffer (or packet) asked for takes the half that waits, or else
// a free pair, whose other half then waits for the next request of its kind;
// a half that no longer waits stays unused until its partner is free again.
// Each half keeps its own reference count.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "pooled_buffer.h"
#include "pooled_packet.h"

namespace zevr::player {

class FragmentPool;

class FragmentPair {
public:
    explicit FragmentPair(FragmentPool& pool) : buffer(pool, *this), packet(pool, *this, buffer) {}
    FragmentPair(const FragmentPair&) = delete;
    FragmentPair& operator=(const FragmentPair&) = delete;

    bool free() const noexcept { return buffer.references() == 0 && packet.references() == 0; }

    PooledBuffer buffer;
    PooledPacket packet;
};

class FragmentPool {
public:
    FragmentPool() = default;
    FragmentPool(const FragmentPool&) = delete;
    FragmentPool& operator=(const FragmentPool&) = delete;
    ~FragmentPool() {
        for (const auto& pair : all_) {
            pair->packet.abandon();
        }
    }

    // Each holds one reference for the caller: from the pairs made, or
    // nullptr when a new pair is needed. Never allocate.
    PooledBuffer* freeBuffer() noexcept {
        FragmentPair* pair = waiting_;
        if (pair != nullptr && pair->buffer.references() == 0) {
            waiting_ = nullptr;
        } else if (freeCount_ > 0) {
            pair = free_[--freeCount_];
            waiting_ = pair;  // its packet goes with the next packet asked for
        } else {
            return nullptr;
        }
        pair->buffer.takeCreationReference();
        return &pair->buffer;
    }
    PooledPacket* freePacket() noexcept {
        FragmentPair* pair = waiting_;
        if (pair != nullptr && pair->packet.references() == 0) {
            waiting_ = nullptr;
        } else if (freeCount_ > 0) {
            pair = free_[--freeCount_];
            waiting_ = pair;
        } else {
            return nullptr;
        }
        pair->packet.takeCreationReference();
        return &pair->packet;
    }
    // The same, making a new pair when none is free. Throws std::bad_alloc
    // when it cannot be had.
    PooledBuffer* takeBuffer() {
        if (PooledBuffer* buffer = freeBuffer()) {
            return buffer;
        }
        FragmentPair* pair = makePair();
        waiting_ = pair;
        pair->buffer.takeCreationReference();
        return &pair->buffer;
    }
    PooledPacket* takePacket() {
        if (PooledPacket* packet = freePacket()) {
            return packet;
        }
        FragmentPair* pair = makePair();
        waiting_ = pair;
        pair->packet.takeCreationReference();
        return &pair->packet;
    }

    // A half of `pair` has lost its last reference (or both halves, when a
    // packet held its own pair's buffer): the pair goes back to the free
    // list once both are free. Every pair is there at most once, so its
    // slots never run out.
    void halfFreed(FragmentPair& pair) noexcept {
        if (pair.free()) {
            giveBack(pair);
        }
    }
    // The same when the packet's last reference went, which leaves only the
    // buffer to be looked at.
    void packetFreed(FragmentPair& pair) noexcept {
        if (pair.buffer.references() == 0) {
            giveBack(pair);
        }
    }

    std::size_t created() const noexcept { return all_.size(); }
    // Counted when asked, not kept up on every reference.
    std::size_t buffersInUse() const noexcept {
        std::size_t count = 0;
        for (const auto& pair : all_) {
            count += pair->buffer.references() > 0 ? 1 : 0;
        }
        return count;
    }
    std::size_t packetsInUse() const noexcept {
        std::size_t count = 0;
        for (const auto& pair : all_) {
            count += pair->packet.references() > 0 ? 1 : 0;
        }
        return count;
    }

private:
    void giveBack(FragmentPair& pair) noexcept {
        if (waiting_ == &pair) {
            waiting_ = nullptr;
        }
        free_[freeCount_++] = &pair;
    }
    FragmentPair* makePair() {
        free_.resize(all_.size() + 1);
        all_.push_back(std::make_unique<FragmentPair>(*this));
        return all_.back().get();
    }
    std::vector<std::unique_ptr<FragmentPair>> all_;
    std::vector<FragmentPair*> free_;  // [0, freeCount_) are free
    std::size_t freeCount_ = 0;
    // Taken from the free list with one half still unused, which the next
    // request for that half gets.
    FragmentPair* waiting_ = nullptr;
};

}  // namespace zevr::player
