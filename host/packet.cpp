/*
 * Stores the buffer and fields given to a packet, and copies buffer bytes into vectors that stay
 * valid after the buffer is gone.
 */
#include "host/packet.h"

#include <exception>

namespace zevr::host {

rma::PN_RESULT Packet::Set(rma::IRMABuffer* buffer, rma::UINT32 time, rma::UINT16 stream, rma::UINT8 asmFlags,
                           rma::UINT16 asmRule) {
    if (!alive()) {
        return rma::PNR_UNEXPECTED;
    }
    // Counted after the alive check, so setCalls_ holds accepted calls only and a refused call
    // changes no field.
    ++setCalls_;
    buffer_ = rma::RefPtr<rma::IRMABuffer>::retain(buffer);
    time_ = time;
    stream_ = stream;
    asmFlags_ = asmFlags;
    asmRule_ = asmRule;
    return rma::PNR_OK;
}

std::vector<rma::UINT8> Packet::payload() const {
    return copyBytes(buffer_.get());
}

std::vector<rma::UINT8> copyBytes(rma::IRMABuffer* buffer) {
    if (buffer == nullptr) {
        return {};
    }
    const rma::UINT8* data = buffer->GetBuffer();
    rma::UINT32 size = buffer->GetSize();
    if (data == nullptr || size == 0) {
        return {};
    }
    return std::vector<rma::UINT8>(data, data + size);
}

}  // namespace zevr::host
