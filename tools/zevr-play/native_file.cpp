// What both systems share: ownership of the handle.
#include "native_file.h"

#include <utility>

namespace zevr::player {

// Exactly one of the two objects stays open, so the handle is closed once.
NativeFile::NativeFile(NativeFile&& other) noexcept
    : handle_(other.handle_), size_(other.size_), open_(std::exchange(other.open_, false)) {}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
    // Without this test, a self-move would close the very handle it is about to keep.
    if (this != &other) {
        closeHandle();
        handle_ = other.handle_;
        size_ = other.size_;
        open_ = std::exchange(other.open_, false);
    }
    return *this;
}

NativeFile::~NativeFile() {
    closeHandle();
}

}  // namespace zevr::player
