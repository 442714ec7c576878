/*
 * Routes the program's plain new and delete through malloc and free, so that release can keep one
 * chosen block back and the WatchedBlock destructor can free it later. The watch lives in
 * file-level variables without locking: one block is watched at a time, and constructing another
 * WatchedBlock takes the watch over.
 */
#include "watched_heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr unsigned char kPoison = 0xA5;

void* watchedBlock = nullptr;
std::size_t watchedSize = 0;
unsigned watchedDeletions = 0;

void* allocate(std::size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}

void release(void* block) noexcept {
    // While nothing is watched, watchedBlock is null as well; without the first test a null
    // pointer would match it and reach memset.
    if (block != nullptr && block == watchedBlock) {
        std::memset(block, kPoison, watchedSize);
        ++watchedDeletions;
        return;
    }
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = allocate(size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}

namespace zevr::test {

WatchedBlock::WatchedBlock(void* block, std::size_t size) noexcept {
    watchedBlock = block;
    watchedSize = size;
    watchedDeletions = 0;
}

WatchedBlock::~WatchedBlock() {
    void* block = watchedBlock;
    watchedBlock = nullptr;
    // A block that was not deleted still belongs to its owner and must not be freed here.
    if (watchedDeletions > 0) {
        std::free(block);
    }
}

unsigned WatchedBlock::deletions() const noexcept {
    return watchedDeletions;
}

bool WatchedBlock::untouchedSinceDeletion() const noexcept {
    const auto* bytes = static_cast<const unsigned char*>(watchedBlock);
    for (std::size_t i = 0; i < watchedSize; ++i) {
        if (bytes[i] != kPoison) {
            return false;
        }
    }
    return true;
}

}  // namespace zevr::test
