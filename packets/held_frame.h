// The held frame, packet delivery's state between two GetPacket requests:
// the frame chunk being cut into fragments, kept by one reference on the
// buffer the file object delivered, and the counters of its fragments.
#pragma once

#include "decoders/byte_order.h"
#include "rma/buffer.h"
#include "rma/ref_ptr.h"

namespace zevr {

struct HeldFrame {
    // 1 for a "00db" chunk, 0 for "00dc".
    rma::UINT32 uncompressedFrame = 0;
    // Payload bytes not yet sent.
    rma::UINT32 bytesLeft = 0;
    rma::RefPtr<rma::IRMABuffer> frameBuffer;
    rma::UINT16 fragmentNumber = 0;
    rma::UINT16 fragmentCount = 0;
    // The first payload byte not yet sent, inside frameBuffer's data.
    const rma::UINT8* fragmentCursor = nullptr;

    // Takes a reference on `buffer`, whose bytes `payload` are the frame's,
    // to be sent in `count` fragments from fragment 0 on.
    void hold(rma::IRMABuffer* buffer, rma::UINT32 kind, Bytes payload, rma::UINT16 count) noexcept {
        frameBuffer = rma::RefPtr<rma::IRMABuffer>::retain(buffer);
        uncompressedFrame = kind;
        bytesLeft = static_cast<rma::UINT32>(payload.size());
        fragmentNumber = 0;
        fragmentCount = count;
        fragmentCursor = payload.data();
    }

    // Gives the frame back; nothing points into it afterwards.
    void release() noexcept {
        frameBuffer.reset();
        bytesLeft = 0;
        fragmentCursor = nullptr;
    }
};

}  // namespace zevr
