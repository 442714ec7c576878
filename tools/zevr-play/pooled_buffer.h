// The host's byte buffer, recycled: the component's through a FragmentPool,
// the file object's read buffers through a pool of their own. Its storage is
// kept when it goes back, so a buffer handed out again for the next frame or
// fragment needs no new memory unless it must hold more than before.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "object_pool.h"
#include "ref_counted.h"
#include "rma/buffer.h"

namespace zevr::player {

class FragmentPool;
class FragmentPair;
class PooledPacket;

class PooledBuffer final : public RefCounted<rma::IRMABuffer, rma::IID_IRMABuffer> {
public:
    explicit PooledBuffer(ObjectPool<PooledBuffer>& pool) : pool_(&pool) {}
    PooledBuffer(FragmentPool& fragments, FragmentPair& pair) : fragments_(&fragments), pair_(&pair) {}

    rma::UINT32 RMA_STDCALL Release() override;
    rma::PN_RESULT RMA_STDCALL Set(const rma::UINT8* data, rma::UINT32 length) override;
    // Keeps the bytes already held. Grows the storage to exactly `length`
    // when it is too small; PNR_OUTOFMEMORY, with nothing changed, when it
    // cannot.
    rma::PN_RESULT RMA_STDCALL SetSize(rma::UINT32 length) override;
    rma::UINT32 RMA_STDCALL GetSize() override { return size_; }
    // nullptr while the buffer holds no bytes.
    rma::UINT8* RMA_STDCALL GetBuffer() override { return size_ == 0 ? nullptr : storage_.get(); }

    std::size_t capacity() const noexcept { return capacity_; }
    std::span<const rma::UINT8> bytes() const noexcept { return {storage_.get(), size_}; }

private:
    friend class PooledPacket;  // holds its own pair's buffer without virtual calls

    // SetSize past the capacity: storage of exactly `length` bytes, keeping
    // the bytes held; PNR_OUTOFMEMORY, with nothing changed, when the memory
    // cannot be had.
    [[gnu::noinline]] rma::PN_RESULT grow(rma::UINT32 length) noexcept;
    void lastReleased() noexcept override;

    ObjectPool<PooledBuffer>* pool_ = nullptr;  // a read buffer's
    FragmentPool* fragments_ = nullptr;         // a pair's
    FragmentPair* pair_ = nullptr;
    std::unique_ptr<rma::UINT8[]> storage_;
    rma::UINT32 size_ = 0;
    rma::UINT32 capacity_ = 0;
};

}  // namespace zevr::player
