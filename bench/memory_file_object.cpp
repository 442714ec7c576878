/*
 * Serves a client's Init, Seek and Read from a span of bytes, each answered through the response
 * object before the call returns. Init must come first: it stores the response and rewinds, and
 * after Close both Seek and Read return PNR_UNEXPECTED. Seek and Read share position_, which never
 * passes the end of the bytes.
 */
#include "memory_file_object.h"

#include <algorithm>
#include <cstring>

namespace zevr::bench {

namespace {

constexpr rma::PN_RESULT kFailed = 0x80004005u;

}  // namespace

rma::PN_RESULT MemoryFileObject::Init(rma::UINT32, rma::IRMAFileResponse* response) {
    if (response == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    response_ = rma::RefPtr<rma::IRMAFileResponse>::retain(response);
    position_ = 0;
    // Our own reference across the call: the component may Close inside it.
    const auto keep = rma::RefPtr<rma::IRMAFileResponse>::retain(response);
    keep->InitDone(rma::PNR_OK);
    return rma::PNR_OK;
}

rma::PN_RESULT MemoryFileObject::Close() {
    response_.reset();
    return rma::PNR_OK;
}

rma::PN_RESULT MemoryFileObject::Seek(rma::UINT32 offset, rma::BOOL relative) {
    if (!response_) {
        return rma::PNR_UNEXPECTED;
    }
    ++seeks_;
    // An offset of 20 at position 100 gives 120 when relative, 20 when not.
    const std::size_t target = relative != rma::kFalse ? position_ + offset : std::size_t{offset};
    rma::PN_RESULT status = kFailed;
    // The end itself is a valid target; a Read from there answers kFailed.
    if (target <= bytes_.size()) {
        position_ = target;
        status = rma::PNR_OK;
    }
    const auto response = rma::RefPtr<rma::IRMAFileResponse>::retain(response_.get());
    response->SeekDone(status);
    return rma::PNR_OK;
}

rma::PN_RESULT MemoryFileObject::Read(rma::UINT32 count) {
    if (!response_) {
        return rma::PNR_UNEXPECTED;
    }
    ++reads_;
    // A local reference, as ReadDone may lead to Close, which resets response_.
    const auto response = rma::RefPtr<rma::IRMAFileResponse>::retain(response_.get());
    // With 10 bytes left, a Read of 16 delivers 10 with PNR_OK.
    const std::size_t wanted = std::min<std::size_t>(count, bytes_.size() - position_);
    if (wanted == 0) {
        response->ReadDone(kFailed, nullptr);
        return rma::PNR_OK;
    }
    rma::RefPtr<player::PooledBuffer> buffer = buffers_.readBuffer(static_cast<rma::UINT32>(wanted));
    if (!buffer) {
        response->ReadDone(rma::PNR_OUTOFMEMORY, nullptr);
        return rma::PNR_OK;
    }
    std::memcpy(buffer->GetBuffer(), bytes_.data() + position_, wanted);
    // Moved before ReadDone, so a Read made inside the callback continues after these bytes.
    position_ += wanted;
    response->ReadDone(rma::PNR_OK, buffer.get());
    return rma::PNR_OK;
}

}  // namespace zevr::bench
