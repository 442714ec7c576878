#include "pooled_packet.h"

#include "fragment_pool.h"
#include "host_ids.h"

namespace zevr::player {

void PooledPacket::abandon() noexcept {
    rma::IRMABuffer* held = buffer_;
    buffer_ = nullptr;
    if (held != nullptr && held != partner_) {
        held->Release();
    }
}

rma::PN_RESULT PooledPacket::QueryInterface(const rma::GUID& iid, void** object) {
    if (object != nullptr && sameId(iid, kHostPacketId)) {
        *object = this;
        AddRef();
        return rma::PNR_OK;
    }
    return RefCounted::QueryInterface(iid, object);
}

// The packet and, when it held the last reference on it, its own pair's
// buffer go back to the pool in one step.
inline void PooledPacket::recycle() noexcept {
    time_ = 0;
    stream_ = 0;
    asmRule_ = 0;
    asmFlags_ = 0;
    rma::IRMABuffer* held = buffer_;
    buffer_ = nullptr;
    if (held == partner_) {
        if (partner_->dropReference()) {
            partner_->size_ = 0;
        }
        fragments_.packetFreed(pair_);
        return;
    }
    releaseForeign(held);
}

void PooledPacket::lastReleased() noexcept {
    recycle();
}

rma::UINT32 PooledPacket::Release() {
    if (dropReference()) {
        recycle();
    }
    return references();
}

rma::PN_RESULT PooledPacket::Set(rma::IRMABuffer* buffer, rma::UINT32 time, rma::UINT16 stream,
                                 rma::UINT8 asmFlags, rma::UINT16 asmRule) {
    time_ = time;
    stream_ = stream;
    asmFlags_ = asmFlags;
    asmRule_ = asmRule;
    // A fragment's: its own pair's buffer, into a packet that holds none.
    if (buffer == partner_ && buffer_ == nullptr) {
        partner_->addReference();
        buffer_ = buffer;
        return rma::PNR_OK;
    }
    hold(buffer);
    return rma::PNR_OK;
}

void PooledPacket::hold(rma::IRMABuffer* buffer) noexcept {
    if (buffer == partner_) {
        partner_->addReference();
    } else if (buffer != nullptr) {
        buffer->AddRef();
    }
    rma::IRMABuffer* held = buffer_;
    buffer_ = buffer;
    if (held != nullptr) {
        releaseHeld(held);
    }
}

void PooledPacket::releaseHeld(rma::IRMABuffer* buffer) noexcept {
    if (buffer != partner_) {
        buffer->Release();
    } else if (partner_->dropReference()) {
        partner_->lastReleased();
    }
}

std::span<const std::uint8_t> PooledPacket::foreignPayload() const {
    if (buffer_ != nullptr) {
        if (const rma::UINT8* bytes = buffer_->GetBuffer(); bytes != nullptr) {
            return {bytes, buffer_->GetSize()};
        }
    }
    return {};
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

void PooledPacket::releaseForeign(rma::IRMABuffer* held) noexcept {
    if (held != nullptr) {
        held->Release();
    }
    fragments_.packetFreed(pair_);
}

}  // namespace zevr::player
