// A block of the file, read ahead in one system call and shared, by
// reference, among the buffers that view slices of it. Recycled through a
// pool: its storage is kept for the next block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "object_pool.h"

namespace zevr::player {

class ReadBlock {
public:
    explicit ReadBlock(ObjectPool<ReadBlock>& pool) : pool_(pool) {}
    ReadBlock(const ReadBlock&) = delete;
    ReadBlock& operator=(const ReadBlock&) = delete;

    std::uint32_t AddRef() noexcept { return ++count_; }
    std::uint32_t Release() noexcept {
        if (--count_ == 0) {
            pool_.recycle(this);
        }
        return count_;
    }
    void takeCreationReference() noexcept { count_ = 1; }

    // Storage for at least `capacity` bytes; false when the memory cannot be
    // had. Not zeroed: only the bytes read into it are ever looked at.
    bool reserve(std::size_t capacity) noexcept {
        if (capacity <= capacity_) {
            return true;
        }
        std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[capacity]);
        if (!grown) {
            return false;
        }
        storage_ = std::move(grown);
        capacity_ = capacity;
        return true;
    }

    std::uint8_t* data() noexcept { return storage_.get(); }
    std::size_t capacity() const noexcept { return capacity_; }

    // The block now holds `size` bytes of the file from offset `start`.
    void hold(std::uint64_t start, std::size_t size) noexcept {
        start_ = start;
        size_ = size;
    }
    std::uint64_t start() const noexcept { return start_; }
    std::uint64_t end() const noexcept { return start_ + size_; }
    // The bytes it holds from file offset `position` on; 0 outside the block.
    std::size_t bytesFrom(std::uint64_t position) const noexcept {
        return position >= start_ && position < end() ? static_cast<std::size_t>(end() - position) : 0;
    }

private:
    ObjectPool<ReadBlock>& pool_;
    std::unique_ptr<std::uint8_t[]> storage_;
    std::size_t capacity_ = 0;
    std::uint64_t start_ = 0;
    std::size_t size_ = 0;
    std::uint32_t count_ = 0;
};

}  // namespace zevr::player
