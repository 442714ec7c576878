// The host's packet: a buffer with its time, stream and ASM fields.
#pragma once

#include <vector>

#include "host/host_object.h"
#include "rma/packet.h"
#include "rma/ref_ptr.h"

namespace zevr::host {

class Packet final : public HostObject<rma::IRMAPacket, rma::IID_IRMAPacket> {
public:
    static constexpr Kind kKind = Kind::Packet;

    // Takes its own reference on the buffer and gives back the one it held.
    rma::PN_RESULT RMA_STDCALL Set(rma::IRMABuffer* buffer, rma::UINT32 time, rma::UINT16 stream,
                                   rma::UINT8 asmFlags, rma::UINT16 asmRule) override;

    // Empty once the packet is released.
    rma::IRMABuffer* buffer() const noexcept { return buffer_.get(); }
    // A copy of the buffer's bytes; empty when no buffer is held.
    std::vector<rma::UINT8> payload() const;
    rma::UINT32 time() const noexcept { return time_; }
    rma::UINT16 stream() const noexcept { return stream_; }
    rma::UINT8 asmFlags() const noexcept { return asmFlags_; }
    rma::UINT16 asmRule() const noexcept { return asmRule_; }
    unsigned setCalls() const noexcept { return setCalls_; }

private:
    void dropReferences() noexcept override { buffer_.reset(); }

    rma::RefPtr<rma::IRMABuffer> buffer_;
    rma::UINT32 time_ = 0;
    rma::UINT16 stream_ = 0;
    rma::UINT8 asmFlags_ = 0;
    rma::UINT16 asmRule_ = 0;
    unsigned setCalls_ = 0;
};

// The bytes of any buffer, copied; empty for a null buffer.
std::vector<rma::UINT8> copyBytes(rma::IRMABuffer* buffer);

}  // namespace zevr::host
