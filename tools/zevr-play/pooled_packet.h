// The host's packet, made and recycled with a buffer of its own through a
// FragmentPool. It may hold any buffer; holding its own pair's, as a
// fragment's packet does, costs no virtual call.
#pragma once

#include <cstdint>
#include <span>

#include "pooled_buffer.h"
#include "ref_counted.h"
#include "rma/packet.h"

namespace zevr::player {

class FragmentPool;
class FragmentPair;

class PooledPacket final : public RefCounted<rma::IRMAPacket, rma::IID_IRMAPacket> {
public:
    PooledPacket(FragmentPool& fragments, FragmentPair& pair, PooledBuffer& partner)
        : fragments_(fragments), pair_(pair), partner_(&partner) {}
    PooledPacket(const PooledPacket&) = delete;
    PooledPacket& operator=(const PooledPacket&) = delete;

    // The pool is going: a buffer still held from elsewhere is given back
    // while every pool is there; its own pair's goes with it.
    void abandon() noexcept;

    // Also answers kHostPacketId with the packet itself.
    rma::PN_RESULT RMA_STDCALL QueryInterface(const rma::GUID& iid, void** object) override;
    rma::UINT32 RMA_STDCALL Release() override;
    // Takes its own reference on the buffer and gives back the one it held.
    rma::PN_RESULT RMA_STDCALL Set(rma::IRMABuffer* buffer, rma::UINT32 time, rma::UINT16 stream,
                                   rma::UINT8 asmFlags, rma::UINT16 asmRule) override;

    // The packet behind an interface pointer, or nullptr when this host did
    // not make it. Takes no reference.
    static PooledPacket* fromInterface(rma::IRMAPacket* packet) noexcept;

    rma::IRMABuffer* buffer() const noexcept { return buffer_; }
    // The bytes of the buffer it holds; empty without one.
    std::span<const std::uint8_t> payload() const {
        if (buffer_ == partner_) {
            return partner_->bytes();
        }
        return foreignPayload();
    }
    // Whether the buffer it holds is its own pair's, whose bytes() are then
    // the payload.
    bool holdsOwnBuffer() const noexcept { return buffer_ == partner_; }
    std::span<const std::uint8_t> ownBytes() const noexcept { return partner_->bytes(); }
    rma::UINT32 time() const noexcept { return time_; }
    rma::UINT16 stream() const noexcept { return stream_; }
    rma::UINT8 asmFlags() const noexcept { return asmFlags_; }
    rma::UINT16 asmRule() const noexcept { return asmRule_; }

private:
    std::span<const std::uint8_t> foreignPayload() const;
    // Set's taking of any buffer, or none, in place of the one held.
    [[gnu::noinline]] void hold(rma::IRMABuffer* buffer) noexcept;
    // Gives back the packet's reference on `buffer`.
    void releaseHeld(rma::IRMABuffer* buffer) noexcept;
    void lastReleased() noexcept override;
    // What the last Release does, written into Release.
    void recycle() noexcept;
    // recycle for a buffer not its pair's, or none.
    [[gnu::noinline]] void releaseForeign(rma::IRMABuffer* held) noexcept;

    FragmentPool& fragments_;
    FragmentPair& pair_;
    PooledBuffer* partner_;
    rma::IRMABuffer* buffer_ = nullptr;  // holds a reference
    // Side by side, so that clearing them is one store and a byte.
    rma::UINT32 time_ = 0;
    rma::UINT16 stream_ = 0;
    rma::UINT16 asmRule_ = 0;
    rma::UINT8 asmFlags_ = 0;
};

}  // namespace zevr::player
