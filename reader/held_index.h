// The frame index as the reader holds it from the stream header until Close:
// the property set that keeps the index body under "Index", the buffer
// fetched back from it, and the whole 16-byte entries in that buffer.
#pragma once

#include <cstddef>

#include "decoders/byte_order.h"
#include "decoders/frame_index.h"
#include "decoders/layout.h"
#include "rma/buffer.h"
#include "rma/ref_ptr.h"
#include "rma/values.h"

namespace zevr {

struct HeldIndex {
    rma::RefPtr<rma::IRMAValues> indexHolder;
    rma::RefPtr<rma::IRMABuffer> indexBuffer;
    // Entry 0, inside indexBuffer's data; not owned.
    const rma::UINT8* indexEntries = nullptr;
    // Whole entries in the delivered bytes, so that no entry past them is read.
    rma::UINT32 indexEntryCount = 0;

    // The entries in `index`, the bytes of indexBuffer.
    void useEntries(Bytes index) noexcept {
        indexEntries = index.data();
        indexEntryCount = wholeEntryCount(index.size());
    }

    Bytes bytes() const noexcept {
        return Bytes(indexEntries,
                     indexEntries == nullptr ? 0 : std::size_t{indexEntryCount} * layout::kIndexEntrySize);
    }

    // The frames that can be delivered: those the file header counts and
    // the index holds entries for.
    rma::UINT32 deliverableFrames(rma::UINT32 frameCount) const noexcept {
        return frameCount < indexEntryCount ? frameCount : indexEntryCount;
    }

    // Gives back the buffer, then the holder, as Close does.
    void forget() noexcept {
        indexBuffer.reset();
        indexHolder.reset();
        indexEntries = nullptr;
        indexEntryCount = 0;
    }
};

}  // namespace zevr
