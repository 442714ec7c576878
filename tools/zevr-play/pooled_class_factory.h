// The host's class factory. It recycles buffers, packets and property sets
// through pools: in the steady state of playing, every fragment buffer and
// packet the component asks for is a pair it gave back before, and the file
// object's read buffer is the one that held the previous frame. The
// component's buffers (fragments and texts) come with its packets from a
// pool of pairs, and the file object's read buffers from a pool of their
// own, so a fragment never takes, or shrinks the use of, a buffer that holds
// a frame's worth of storage. The blocks that the file object reads ahead
// into, and the buffers that view slices of them, are pooled here as well.
//
// The factory owns the storage of everything it made, so it must outlive
// every user of those objects.
#pragma once

#include <cstddef>

#include "block_slice.h"
#include "fragment_pool.h"
#include "object_pool.h"
#include "pooled_buffer.h"
#include "pooled_packet.h"
#include "pooled_values.h"
#include "read_block.h"
#include "ref_counted.h"
#include "rma/class_factory.h"
#include "rma/ref_ptr.h"

namespace zevr::player {

class PooledClassFactory final
    : public RefCounted<rma::IRMACommonClassFactory, rma::IID_IRMACommonClassFactory> {
public:
    struct Counts {
        std::size_t created = 0;  // objects made since the start
        std::size_t inUse = 0;    // objects holding references now
    };

    PooledClassFactory() { takeCreationReference(); }

    // IRMABuffer, IRMAPacket or IRMAValues, holding one reference for the
    // caller. An unknown class stores nullptr and returns PNR_NOINTERFACE.
    rma::PN_RESULT RMA_STDCALL CreateInstance(const rma::GUID& classId, void** object) override;

    // A buffer of `size` bytes for the file object to read into: the free
    // buffer that holds enough already, or else the largest one, grown. Empty
    // when the memory cannot be had.
    rma::RefPtr<PooledBuffer> readBuffer(rma::UINT32 size);

    // A block with room for `capacity` bytes for the file object to read
    // ahead into; empty when the memory cannot be had.
    rma::RefPtr<ReadBlock> readBlock(std::size_t capacity);
    // A buffer viewing `length` bytes of `block` from `offset`; empty when
    // the memory cannot be had.
    rma::RefPtr<BlockSlice> slice(ReadBlock& block, std::size_t offset, rma::UINT32 length);

    // The packet behind an interface pointer, or nullptr when this factory
    // did not make it; takes no reference. The packet made last, which is
    // the one the component hands over next, is known without a call.
    PooledPacket* ownPacket(rma::IRMAPacket* packet) noexcept {
        if (packet != nullptr && packet == lastPacket_) {
            return lastPacket_;
        }
        return PooledPacket::fromInterface(packet);
    }

    // The packet made last, when `packet` is it; nullptr otherwise.
    PooledPacket* lastPacket(rma::IRMAPacket* packet) const noexcept {
        return packet == lastPacket_ ? lastPacket_ : nullptr;
    }

    Counts buffers() const noexcept {
        return {fragments_.created() + readBuffers_.created() + slices_.created(),
                fragments_.buffersInUse() + readBuffers_.inUse() + slices_.inUse()};
    }
    Counts blocks() const noexcept { return {blocks_.created(), blocks_.inUse()}; }
    Counts packets() const noexcept { return {fragments_.created(), fragments_.packetsInUse()}; }
    Counts values() const noexcept { return {values_.created(), values_.inUse()}; }

private:
    // CreateInstance for what the pairs made cannot serve.
    [[gnu::noinline]] rma::PN_RESULT createOther(const rma::GUID& classId, void** object);

    // In this order, so that each goes before what its objects may hold.
    ObjectPool<PooledBuffer> readBuffers_;  // the file object's
    ObjectPool<ReadBlock> blocks_;          // the file object's, read ahead
    ObjectPool<BlockSlice> slices_;         // views of them
    FragmentPool fragments_;                // the component's buffers and packets
    PooledPacket* lastPacket_ = nullptr;
    ObjectPool<PooledValues> values_;
};

}  // namespace zevr::player
