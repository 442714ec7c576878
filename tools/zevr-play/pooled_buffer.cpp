#include "pooled_buffer.h"

#include <cstring>
#include <new>

#include "fragment_pool.h"

namespace zevr::player {

// Nothing is needed after lastReleased, so nothing is saved around it.
rma::UINT32 PooledBuffer::Release() {
    if (dropReference()) {
        lastReleased();
        return 0;
    }
    return references();
}

void PooledBuffer::lastReleased() noexcept {
    size_ = 0;
    if (pair_ != nullptr) {
        fragments_->halfFreed(*pair_);
    } else {
        pool_->recycle(this);
    }
}

// Growing is the last step, so that the size within the storage, as for
// every fragment, is set without saving anything.
rma::PN_RESULT PooledBuffer::SetSize(rma::UINT32 length) {
    if (length > capacity_) {
        return grow(length);
    }
    size_ = length;
    return rma::PNR_OK;
}

// Not zeroed: the caller writes every byte it asked for.
rma::PN_RESULT PooledBuffer::grow(rma::UINT32 length) noexcept {
    std::unique_ptr<rma::UINT8[]> grown(new (std::nothrow) rma::UINT8[length]);
    if (!grown) {
        return rma::PNR_OUTOFMEMORY;
    }
    if (size_ > 0) {
        std::memcpy(grown.get(), storage_.get(), size_);
    }
    storage_ = std::move(grown);
    capacity_ = length;
    size_ = length;
    return rma::PNR_OK;
}

rma::PN_RESULT PooledBuffer::Set(const rma::UINT8* data, rma::UINT32 length) {
    if (data == nullptr && length > 0) {
        return rma::PNR_UNEXPECTED;
    }
    size_ = 0;  // nothing old needs to survive the growth
    rma::PN_RESULT result = SetSize(length);
    if (result != rma::PNR_OK) {
        return result;
    }
    if (length > 0) {
        std::memmove(storage_.get(), data, length);
    }
    return rma::PNR_OK;
}

}  // namespace zevr::player
