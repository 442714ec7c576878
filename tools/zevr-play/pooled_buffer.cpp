#include "pooled_buffer.h"

#include <cstring>
#include <new>

#include "fragment_pool.h"

namespace zevr::player {

rma::UINT32 PooledBuffer::Release() {
    if (dropReference()) {
        lastReleased();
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

rma::PN_RESULT PooledBuffer::SetSize(rma::UINT32 length) {
    if (length > capacity_ && !grow(length)) {
        return rma::PNR_OUTOFMEMORY;
    }
    size_ = length;
    return rma::PNR_OK;
}

// Not zeroed: the caller writes every byte it asked for.
bool PooledBuffer::grow(rma::UINT32 length) noexcept {
    std::unique_ptr<rma::UINT8[]> grown(new (std::nothrow) rma::UINT8[length]);
    if (!grown) {
        return false;
    }
    if (size_ > 0) {
        std::memcpy(grown.get(), storage_.get(), size_);
    }
    storage_ = std::move(grown);
    capacity_ = length;
    return true;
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
