#include "pooled_packet.h"

#include "host_ids.h"

namespace zevr::player {

rma::PN_RESULT PooledPacket::QueryInterface(const rma::GUID& iid, void** object) {
    if (object != nullptr && sameId(iid, kHostPacketId)) {
        *object = this;
        AddRef();
        return rma::PNR_OK;
    }
    return RefCounted::QueryInterface(iid, object);
}

rma::PN_RESULT PooledPacket::Set(rma::IRMABuffer* buffer, rma::UINT32 time, rma::UINT16 stream,
                                 rma::UINT8 asmFlags, rma::UINT16 asmRule) {
    time_ = time;
    stream_ = stream;
    asmFlags_ = asmFlags;
    asmRule_ = asmRule;
    buffer_ = rma::RefPtr<rma::IRMABuffer>::retain(buffer);
    return rma::PNR_OK;
}

PooledPacket* PooledPacket::fromInterface(rma::IRMAPacket* packet) noexcept {
    if (packet == nullptr) {
        return nullptr;
    }
    void* found = nullptr;
    if (packet->QueryInterface(kHostPacketId, &found) != rma::PNR_OK || found == nullptr) {
        return nullptr;
    }
    auto* own = static_cast<PooledPacket*>(found);
    own->Release();  // the caller's reference on `packet` keeps it alive
    return own;
}

void PooledPacket::lastReleased() noexcept {
    time_ = 0;
    stream_ = 0;
    asmFlags_ = 0;
    asmRule_ = 0;
    buffer_.reset();
    pool_.recycle(this);
}

}  // namespace zevr::player
