// The host's byte buffer.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/host_object.h"
#include "rma/buffer.h"

namespace zevr::host {

class Buffer final : public HostObject<rma::IRMABuffer, rma::IID_IRMABuffer> {
public:
    static constexpr Kind kKind = Kind::Buffer;

    Buffer() = default;
    explicit Buffer(std::span<const rma::UINT8> bytes) : bytes_(bytes.begin(), bytes.end()) {}

    rma::PN_RESULT RMA_STDCALL Set(const rma::UINT8* data, rma::UINT32 length) override;
    // Keeps the bytes already held; new bytes are zero.
    rma::PN_RESULT RMA_STDCALL SetSize(rma::UINT32 length) override;
    rma::UINT32 RMA_STDCALL GetSize() override;
    // nullptr while the buffer holds no bytes.
    rma::UINT8* RMA_STDCALL GetBuffer() override;

    std::span<const rma::UINT8> bytes() const noexcept { return bytes_; }
    // The bytes as text, up to (not including) the first zero byte.
    std::string text() const;

private:
    std::vector<rma::UINT8> bytes_;
};

}  // namespace zevr::host
