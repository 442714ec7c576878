// The bytes a host buffer holds, as a span: empty for an absent buffer or one
// that reports a size but no data.
#pragma once

#include "decoders/byte_order.h"
#include "rma/buffer.h"

namespace zevr {

inline Bytes bufferBytes(rma::IRMABuffer* buffer) noexcept {
    if (buffer == nullptr) {
        return {};
    }
    const rma::UINT8* data = buffer->GetBuffer();
    const rma::UINT32 size = buffer->GetSize();
    if (data == nullptr) {
        return {};
    }
    return Bytes(data, size);
}

}  // namespace zevr
