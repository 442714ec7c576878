#include "real_file_object.h"

#include <algorithm>

namespace zevr::player {

namespace {

// Completions nested inside completions beyond this depth are queued.
constexpr unsigned kMaxNesting = 8;

}  // namespace

rma::PN_RESULT RealFileObject::Init(rma::UINT32 flags, rma::IRMAFileResponse* response) {
    if (response == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    ++operations_;
    response_ = rma::RefPtr<rma::IRMAFileResponse>::retain(response);
    // The file is open already; only reading can be offered.
    const bool readOnly =
        (flags & rma::kFileRead) != 0 && (flags & ~(rma::kFileRead | rma::kFileBinary)) == 0;
    if (readOnly && file_.seek(0)) {
        position_ = 0;
        complete({Op::Init, rma::PNR_OK, {}});
    } else {
        complete({Op::Init, kReadFailed, {}});
    }
    return rma::PNR_OK;
}

rma::PN_RESULT RealFileObject::Close() {
    // The component may be gone right after Close: nothing more reaches it.
    shutdown();
    return rma::PNR_OK;
}

rma::PN_RESULT RealFileObject::Seek(rma::UINT32 offset, rma::BOOL relative) {
    if (!response_) {
        return rma::PNR_UNEXPECTED;
    }
    ++operations_;
    const std::uint64_t target = relative != rma::kFalse ? position_ + offset : std::uint64_t{offset};
    if (file_.seek(target)) {
        position_ = target;
        complete({Op::Seek, rma::PNR_OK, {}});
    } else {
        complete({Op::Seek, kReadFailed, {}});
    }
    return rma::PNR_OK;
}

rma::PN_RESULT RealFileObject::Read(rma::UINT32 count) {
    if (!response_) {
        return rma::PNR_UNEXPECTED;
    }
    ++operations_;
    const std::uint64_t left = position_ < file_.size() ? file_.size() - position_ : 0;
    const auto wanted = static_cast<rma::UINT32>(std::min<std::uint64_t>(count, left));
    if (wanted == 0 && count > 0) {
        complete({Op::Read, kReadFailed, {}});
        return rma::PNR_OK;
    }
    rma::RefPtr<PooledBuffer> buffer = buffers_.readBuffer(wanted);
    if (!buffer) {
        complete({Op::Read, rma::PNR_OUTOFMEMORY, {}});
        return rma::PNR_OK;
    }
    const std::optional<std::size_t> got =
        wanted > 0 ? file_.read(buffer->GetBuffer(), wanted) : std::optional<std::size_t>{0};
    if (!got || (*got == 0 && wanted > 0)) {
        complete({Op::Read, kReadFailed, {}});
        return rma::PNR_OK;
    }
    // Fewer bytes than the size promised only when the file shrank meanwhile.
    buffer->SetSize(static_cast<rma::UINT32>(*got));
    position_ += *got;
    complete({Op::Read, rma::PNR_OK, rma::RefPtr<rma::IRMABuffer>::adopt(buffer.detach())});
    return rma::PNR_OK;
}

void RealFileObject::complete(Completion completion) {
    if (delivery_ == Delivery::Immediate && depth_ < kMaxNesting) {
        deliver(std::move(completion));
        return;
    }
    queue_.push(std::move(completion));
    loop_.post(&RealFileObject::deliverQueued, this);
}

void RealFileObject::deliverQueued(void* self) noexcept {
    auto* file = static_cast<RealFileObject*>(self);
    if (!file->queue_.empty()) {
        file->deliver(file->queue_.pop());
    }
}

void RealFileObject::deliver(Completion completion) noexcept {
    // Our own reference: Close inside the completion drops response_.
    const auto response = rma::RefPtr<rma::IRMAFileResponse>::retain(response_.get());
    if (!response) {
        return;
    }
    ++depth_;
    switch (completion.op) {
        case Op::Init: response->InitDone(completion.status); break;
        case Op::Read: response->ReadDone(completion.status, completion.buffer.get()); break;
        case Op::Seek: response->SeekDone(completion.status); break;
    }
    --depth_;
}

void RealFileObject::shutdown() noexcept {
    // Taken out first: giving a reference back may re-enter.
    RingQueue<Completion> dropped;
    std::swap(dropped, queue_);
    dropped.clear();
    response_.reset();
}

}  // namespace zevr::player
