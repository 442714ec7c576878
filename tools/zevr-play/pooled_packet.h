// The host's packet, recycled through a pool.
#pragma once

#include "object_pool.h"
#include "ref_counted.h"
#include "rma/packet.h"
#include "rma/ref_ptr.h"

namespace zevr::player {

class PooledPacket final : public RefCounted<rma::IRMAPacket, rma::IID_IRMAPacket> {
public:
    explicit PooledPacket(ObjectPool<PooledPacket>& pool) : pool_(pool) {}

    // Also answers kHostPacketId with the packet itself.
    rma::PN_RESULT RMA_STDCALL QueryInterface(const rma::GUID& iid, void** object) override;
    // Takes its own reference on the buffer and gives back the one it held.
    rma::PN_RESULT RMA_STDCALL Set(rma::IRMABuffer* buffer, rma::UINT32 time, rma::UINT16 stream,
                                   rma::UINT8 asmFlags, rma::UINT16 asmRule) override;

    // The packet behind an interface pointer, or nullptr when this host did
    // not make it. Takes no reference.
    static PooledPacket* fromInterface(rma::IRMAPacket* packet) noexcept;

    rma::IRMABuffer* buffer() const noexcept { return buffer_.get(); }
    rma::UINT32 time() const noexcept { return time_; }
    rma::UINT16 stream() const noexcept { return stream_; }
    rma::UINT8 asmFlags() const noexcept { return asmFlags_; }
    rma::UINT16 asmRule() const noexcept { return asmRule_; }

private:
    void lastReleased() noexcept override;

    ObjectPool<PooledPacket>& pool_;
    rma::RefPtr<rma::IRMABuffer> buffer_;
    rma::UINT32 time_ = 0;
    rma::UINT16 stream_ = 0;
    rma::UINT8 asmFlags_ = 0;
    rma::UINT16 asmRule_ = 0;
};

}  // namespace zevr::player
