/*
 * Keeps the host's bytes in a vector. The setters refuse a released buffer and turn a failed
 * allocation into a status, while the getters call alive() but answer regardless.
 */
#include "host/buffer.h"

#include <algorithm>
#include <exception>

namespace zevr::host {

rma::PN_RESULT Buffer::Set(const rma::UINT8* data, rma::UINT32 length) {
    if (!alive()) {
        return rma::PNR_UNEXPECTED;
    }
    // A null pointer with length 0 is accepted and empties the buffer.
    if (data == nullptr && length > 0) {
        return rma::PNR_UNEXPECTED;
    }
    try {
        bytes_.assign(data, data + length);
    } catch (const std::exception&) {
        return rma::PNR_OUTOFMEMORY;
    }
    return rma::PNR_OK;
}

rma::PN_RESULT Buffer::SetSize(rma::UINT32 length) {
    if (!alive()) {
        return rma::PNR_UNEXPECTED;
    }
    try {
        bytes_.resize(length);
    } catch (const std::exception&) {
        return rma::PNR_OUTOFMEMORY;
    }
    return rma::PNR_OK;
}

// A released buffer still answers from its storage, which the ledger keeps,
// but the call is an error.
rma::UINT32 Buffer::GetSize() {
    alive();
    return static_cast<rma::UINT32>(bytes_.size());
}

rma::UINT8* Buffer::GetBuffer() {
    alive();
    return bytes_.empty() ? nullptr : bytes_.data();
}

std::string Buffer::text() const {
    // Without a zero byte the search ends at the end, and all the bytes become text.
    auto end = std::find(bytes_.begin(), bytes_.end(), rma::UINT8{0});
    return std::string(bytes_.begin(), end);
}

}  // namespace zevr::host
