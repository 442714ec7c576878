// The program's allocation functions, replaced so that one block, the
// component under test, is not given back to the heap when it is deleted:
// it is filled with a pattern and kept, so that a write after its deletion,
// or a second deletion, shows in every build, not only under a sanitizer.
#pragma once

#include <cstddef>

namespace zevr::test {

class WatchedBlock {
public:
    // Watches `block` of `size` bytes from now on; no deletion seen yet.
    WatchedBlock(void* block, std::size_t size) noexcept;
    WatchedBlock(const WatchedBlock&) = delete;
    WatchedBlock& operator=(const WatchedBlock&) = delete;
    // Gives the kept block back to the heap.
    ~WatchedBlock();

    // How often the block was deleted.
    unsigned deletions() const noexcept;
    // Every byte still holds the pattern written at its deletion.
    bool untouchedSinceDeletion() const noexcept;
};

}  // namespace zevr::test
