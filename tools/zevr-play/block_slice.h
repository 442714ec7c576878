// The buffer in which the read-ahead file object delivers a read that one
// block holds whole: a view of the read's bytes in that block, holding a
// reference on the block until the buffer's last reference goes. No byte is
// copied. Sequential reads never overlap and every seek starts a new block,
// so the bytes a slice views are its own: writing through GetBuffer touches
// no other read's bytes. SetSize beyond the slice, or Set, moves the buffer
// into storage of its own first.
#pragma once

#include <cstddef>
#include <memory>

#include "object_pool.h"
#include "read_block.h"
#include "ref_counted.h"
#include "rma/buffer.h"
#include "rma/ref_ptr.h"

namespace zevr::player {

class BlockSlice final : public RefCounted<rma::IRMABuffer, rma::IID_IRMABuffer> {
public:
    explicit BlockSlice(ObjectPool<BlockSlice>& pool) : pool_(pool) {}

    // Views `length` bytes of `block` from `offset`, which the block holds.
    void view(ReadBlock& block, std::size_t offset, rma::UINT32 length) noexcept {
        if (block_.get() != &block) {
            block_ = rma::RefPtr<ReadBlock>::retain(&block);
        }
        data_ = block.data() + offset;
        size_ = length;
        room_ = length;
    }

    rma::PN_RESULT RMA_STDCALL Set(const rma::UINT8* data, rma::UINT32 length) override;
    rma::PN_RESULT RMA_STDCALL SetSize(rma::UINT32 length) override;
    rma::UINT32 RMA_STDCALL GetSize() override { return size_; }
    // nullptr while the buffer holds no bytes.
    rma::UINT8* RMA_STDCALL GetBuffer() override { return size_ == 0 ? nullptr : data_; }

    bool viewsBlock() const noexcept { return static_cast<bool>(block_); }

private:
    // Storage of its own for `length` bytes, keeping the first `keep` bytes;
    // false when the memory cannot be had.
    bool own(rma::UINT32 length, rma::UINT32 keep) noexcept;
    void lastReleased() noexcept override;

    ObjectPool<BlockSlice>& pool_;
    rma::RefPtr<ReadBlock> block_;  // empty once the bytes are the slice's own
    std::unique_ptr<rma::UINT8[]> own_;
    rma::UINT8* data_ = nullptr;
    rma::UINT32 size_ = 0;
    rma::UINT32 room_ = 0;  // bytes data_ may hold
};

}  // namespace zevr::player
