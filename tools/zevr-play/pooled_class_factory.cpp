/*
 * Hands out the host's objects from pools, to two kinds of caller. CreateInstance answers requests
 * by class id: it tries the fragment pairs' free buffers and packets first and leaves the rest to
 * createOther, which may allocate. The read functions instead return counted pointers to buffers,
 * blocks and slices. In both, running out of memory becomes a status or an empty pointer, not an
 * exception.
 */
#include "pooled_class_factory.h"

#include <new>

#include "host_ids.h"
#include "rma/guids.h"

namespace zevr::player {

// A fragment's buffer and packet from the pairs made, without a call;
// anything else in createOther.
rma::PN_RESULT PooledClassFactory::CreateInstance(const rma::GUID& classId, void** object) {
    // A null object skips the quick path too, so that createOther is the one place that refuses
    // it.
    if (object != nullptr) {
        if (sameId(classId, rma::CLSID_IRMABuffer)) {
            if (PooledBuffer* buffer = fragments_.freeBuffer()) {
                *object = static_cast<rma::IRMABuffer*>(buffer);
                return rma::PNR_OK;
            }
        } else if (sameId(classId, rma::CLSID_IRMAPacket)) {
            if (PooledPacket* packet = fragments_.freePacket()) {
                lastPacket_ = packet;
                *object = static_cast<rma::IRMAPacket*>(packet);
                return rma::PNR_OK;
            }
        }
    }
    return createOther(classId, object);
}

rma::PN_RESULT PooledClassFactory::createOther(const rma::GUID& classId, void** object) {
    if (object == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    try {
        if (sameId(classId, rma::CLSID_IRMABuffer)) {
            *object = static_cast<rma::IRMABuffer*>(fragments_.takeBuffer());
            return rma::PNR_OK;
        }
        if (sameId(classId, rma::CLSID_IRMAPacket)) {
            // Recorded here as on the quick path, so lastPacket_ names the newest packet whichever
            // way it was made.
            lastPacket_ = fragments_.takePacket();
            *object = static_cast<rma::IRMAPacket*>(lastPacket_);
            return rma::PNR_OK;
        }
        if (sameId(classId, rma::CLSID_IRMAValues)) {
            *object = static_cast<rma::IRMAValues*>(values_.acquire());
            return rma::PNR_OK;
        }
    } catch (const std::bad_alloc&) {
        *object = nullptr;
        // The exception is turned into a status here because the caller is on the other side of a
        // COM-style interface.
        return rma::PNR_OUTOFMEMORY;
    }
    *object = nullptr;
    return rma::PNR_NOINTERFACE;
}

rma::RefPtr<PooledBuffer> PooledClassFactory::readBuffer(rma::UINT32 size) {
    rma::RefPtr<PooledBuffer> buffer;
    try {
        // Prefer the smallest buffer that fits; failing that, the largest.
        buffer = rma::RefPtr<PooledBuffer>::adopt(
            readBuffers_.acquire([size](const PooledBuffer& a, const PooledBuffer& b) {
                // For size 100 and capacities 80, 120 and 200, 120 is preferred; for size 300 none
                // fits, so 200 is, and SetSize then grows it to 300.
                const bool aFits = a.capacity() >= size;
                const bool bFits = b.capacity() >= size;
                if (aFits != bFits) {
                    return aFits;
                }
                return aFits ? a.capacity() < b.capacity() : a.capacity() > b.capacity();
            }));
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (buffer->SetSize(size) != rma::PNR_OK) {
        // Dropping the only reference sends the buffer back to its pool with its old storage,
        // since a failed SetSize changes nothing.
        buffer.reset();
    }
    return buffer;
}

rma::RefPtr<ReadBlock> PooledClassFactory::readBlock(std::size_t capacity) {
    rma::RefPtr<ReadBlock> block;
    try {
        block = rma::RefPtr<ReadBlock>::adopt(blocks_.acquire());
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!block->reserve(capacity)) {
        // A block without the capacity asked for is not handed out; callers see the same empty
        // pointer as when no block could be had.
        block.reset();
    }
    return block;
}

rma::RefPtr<BlockSlice> PooledClassFactory::slice(ReadBlock& block, std::size_t offset, rma::UINT32 length) {
    rma::RefPtr<BlockSlice> slice;
    try {
        slice = rma::RefPtr<BlockSlice>::adopt(slices_.acquire());
    } catch (const std::bad_alloc&) {
        return {};
    }
    // Offset and length are passed on as they came; an empty result means only that no slice
    // object could be had.
    slice->view(block, offset, length);
    return slice;
}

}  // namespace zevr::player
