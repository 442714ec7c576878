/*
 * Lets a buffer start as a view into a shared block and move to its own storage when it is
 * replaced or outgrows the view. data_ points into whichever of the two is current.
 */
#include "block_slice.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zevr::player {

rma::PN_RESULT BlockSlice::SetSize(rma::UINT32 length) {
    // Shrinking only lowers size_; room_ stays, so growing back needs no new storage.
    if (length > room_ && !own(length, size_)) {
        return rma::PNR_OUTOFMEMORY;
    }
    size_ = length;
    return rma::PNR_OK;
}

rma::PN_RESULT BlockSlice::Set(const rma::UINT8* data, rma::UINT32 length) {
    if (data == nullptr && length > 0) {
        return rma::PNR_UNEXPECTED;
    }
    // The data may lie inside the block or this buffer: kept until copied.
    std::unique_ptr<rma::UINT8[]> fresh(new (std::nothrow) rma::UINT8[std::max<rma::UINT32>(length, 1)]);
    if (!fresh) {
        return rma::PNR_OUTOFMEMORY;
    }
    if (length > 0) {
        std::memcpy(fresh.get(), data, length);
    }
    own_ = std::move(fresh);
    data_ = own_.get();
    size_ = length;
    room_ = length;
    block_.reset();
    return rma::PNR_OK;
}

// On failure nothing has changed yet. The block is released only after the copy, as data_ may
// point into it.
bool BlockSlice::own(rma::UINT32 length, rma::UINT32 keep) noexcept {
    std::unique_ptr<rma::UINT8[]> grown(new (std::nothrow) rma::UINT8[length]);
    if (!grown) {
        return false;
    }
    if (keep > 0) {
        std::memcpy(grown.get(), data_, keep);
    }
    own_ = std::move(grown);
    data_ = own_.get();
    room_ = length;
    block_.reset();
    return true;
}

void BlockSlice::lastReleased() noexcept {
    data_ = nullptr;
    size_ = 0;
    room_ = 0;
    own_.reset();
    // Last: giving the block back may recycle it.
    block_.reset();
    // The pool may reuse this object, so no member is touched afterwards.
    pool_.recycle(this);
}

}  // namespace zevr::player
