#include "pooled_class_factory.h"

#include <new>

#include "rma/guids.h"

namespace zevr::player {

rma::PN_RESULT PooledClassFactory::CreateInstance(const rma::GUID& classId, void** object) {
    if (object == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    *object = nullptr;
    try {
        if (classId == rma::CLSID_IRMABuffer) {
            // The component's own buffers are fragments and texts: the
            // smallest free buffer leaves the big ones for frame reads.
            *object = static_cast<rma::IRMABuffer*>(buffers_.acquire(
                [](const PooledBuffer& a, const PooledBuffer& b) { return a.capacity() < b.capacity(); }));
        } else if (classId == rma::CLSID_IRMAPacket) {
            *object = static_cast<rma::IRMAPacket*>(packets_.acquire());
        } else if (classId == rma::CLSID_IRMAValues) {
            *object = static_cast<rma::IRMAValues*>(values_.acquire());
        } else {
            return rma::PNR_NOINTERFACE;
        }
    } catch (const std::bad_alloc&) {
        return rma::PNR_OUTOFMEMORY;
    }
    return rma::PNR_OK;
}

rma::RefPtr<PooledBuffer> PooledClassFactory::readBuffer(rma::UINT32 size) {
    rma::RefPtr<PooledBuffer> buffer;
    try {
        // Prefer the smallest buffer that fits; failing that, the largest.
        buffer = rma::RefPtr<PooledBuffer>::adopt(
            buffers_.acquire([size](const PooledBuffer& a, const PooledBuffer& b) {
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
        buffer.reset();
    }
    return buffer;
}

}  // namespace zevr::player
