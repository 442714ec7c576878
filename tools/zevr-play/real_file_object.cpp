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
    dropBlock();
    if (readOnly && file_.seek(0)) {
        position_ = 0;
        repositionDue_ = false;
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
    dropBlock();
    if (file_.seek(target)) {
        position_ = target;
        repositionDue_ = false;
        complete({Op::Seek, rma::PNR_OK, {}});
    } else {
        complete({Op::Seek, kReadFailed, {}});
    }
    return rma::PNR_OK;
}

void RealFileObject::setReading(Reading reading) noexcept {
    // The file's own position back where reading one request at a time
    // expects it.
    (void)leaveBlock();
    reading_ = reading;
}

RealFileObject::Completion RealFileObject::readOnce(rma::UINT32 wanted) {
    rma::RefPtr<PooledBuffer> buffer = buffers_.readBuffer(wanted);
    if (!buffer) {
        return failed(rma::PNR_OUTOFMEMORY);
    }
    const std::optional<std::size_t> got =
        wanted > 0 ? file_.read(buffer->GetBuffer(), wanted) : std::optional<std::size_t>{0};
    if (!got || (*got == 0 && wanted > 0)) {
        return failed(kReadFailed);
    }
    // Fewer bytes than the size promised only when the file shrank meanwhile.
    buffer->SetSize(static_cast<rma::UINT32>(*got));
    position_ += *got;
    return delivered(buffer.detach());
}

// Written into Read: a view of the block being read from, which holds the
// read whole for all but one read in many.
inline RealFileObject::Completion RealFileObject::readAhead(rma::UINT32 wanted) {
    const std::size_t have = block_ ? block_->bytesFrom(position_) : 0;
    if (have >= wanted && have > 0) {
        return slice(wanted);
    }
    return readAcross(wanted, have);
}

RealFileObject::Completion RealFileObject::readAcross(rma::UINT32 wanted, std::size_t have) {
    // Not all in the block: the read starts afresh where it is, so that no
    // byte is copied from one buffer into another; the block's bytes past
    // the position are read again.
    const std::uint64_t start = position_;
    view_.reset();  // so that the old block, if nobody holds it, can be read into again
    rma::RefPtr<ReadBlock> old = std::move(block_);
    // The file's own position is the old block's end.
    repositionDue_ = repositionDue_ || (old && old->end() != position_);
    if (have == 0) {
        old.reset();  // nothing of it is wanted any more
    }
    Completion fresh = readAfresh(wanted);
    const bool shrank = fresh.status == kReadFailed ||
                        (fresh.status == rma::PNR_OK && fresh.buffer && fresh.buffer->GetSize() < have);
    if (have > 0 && shrank) {
        // The file shrank below what the old block holds: its bytes are
        // delivered as they were when read, and the next read finds the end.
        fresh = {};
        dropBlock();
        block_ = std::move(old);
        position_ = start;
        repositionDue_ = true;
        return slice(static_cast<rma::UINT32>(have));
    }
    return fresh;
}

RealFileObject::Completion RealFileObject::readAfresh(rma::UINT32 wanted) {
    if (const rma::PN_RESULT left = leaveBlock(); left != rma::PNR_OK) {
        return failed(left);
    }
    if (wanted == 0 || wanted >= kReadAheadBlock) {
        return readOnce(wanted);
    }
    if (const rma::PN_RESULT loaded = loadBlock(); loaded != rma::PNR_OK) {
        return failed(loaded);
    }
    const std::size_t have = block_->bytesFrom(position_);
    if (have == 0) {
        dropBlock();  // nothing left: the file shrank
        return failed(kReadFailed);
    }
    // Fewer than asked for only when the file shrank meanwhile.
    return slice(static_cast<rma::UINT32>(std::min<std::size_t>(wanted, have)));
}

inline RealFileObject::Completion RealFileObject::slice(rma::UINT32 length) {
    // The view handed out last, once nobody else holds it; or a new one.
    if (!(view_ && view_->references() == 1 && view_->viewsBlock()) && !takeView()) {
        return failed(rma::PNR_OUTOFMEMORY);
    }
    view_->view(*block_.get(), static_cast<std::size_t>(position_ - block_->start()), length);
    position_ += length;
    view_->AddRef();  // the completion's
    return delivered(view_.get());
}

bool RealFileObject::takeView() noexcept {
    view_ = buffers_.slice(*block_.get(), 0, 0);
    return static_cast<bool>(view_);
}

rma::PN_RESULT RealFileObject::Read(rma::UINT32 count) {
    if (!response_) {
        return rma::PNR_UNEXPECTED;
    }
    ++operations_;
    const std::uint64_t left = position_ < file_.size() ? file_.size() - position_ : 0;
    const auto wanted = static_cast<rma::UINT32>(std::min<std::uint64_t>(count, left));
    if (wanted == 0 && count > 0) {
        complete(failed(kReadFailed));
        return rma::PNR_OK;
    }
    complete(reading_ == Reading::Ahead ? readAhead(wanted) : readOnce(wanted));
    return rma::PNR_OK;
}

rma::PN_RESULT RealFileObject::leaveBlock() {
    if (block_) {
        // The file's own position is the block's end.
        repositionDue_ = repositionDue_ || block_->end() != position_;
        dropBlock();
    }
    if (repositionDue_) {
        if (!file_.seek(position_)) {
            return kReadFailed;  // tried again by the next read
        }
        repositionDue_ = false;
    }
    return rma::PNR_OK;
}

rma::PN_RESULT RealFileObject::loadBlock() {
    rma::RefPtr<ReadBlock> block = buffers_.readBlock(kReadAheadBlock);
    if (!block) {
        return rma::PNR_OUTOFMEMORY;
    }
    // No further than the file reached when it was opened: no read asks for
    // more.
    const std::uint64_t left = position_ < file_.size() ? file_.size() - position_ : 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kReadAheadBlock, left));
    const std::optional<std::size_t> got = count > 0 ? file_.read(block->data(), count) : std::size_t{0};
    if (!got) {
        // Where the file's own position is now is unknown: set it again.
        repositionDue_ = !file_.seek(position_);
        return kReadFailed;
    }
    block->hold(position_, *got);
    block_ = std::move(block);
    return rma::PNR_OK;
}

void RealFileObject::complete(Completion&& completion) {
    if (delivery_ == Delivery::Immediate && depth_ < kMaxNesting) {
        deliver(completion);
        return;
    }
    queue_.push(std::move(completion));
    loop_.post(&RealFileObject::deliverQueued, this);
}

void RealFileObject::deliverQueued(void* self) noexcept {
    auto* file = static_cast<RealFileObject*>(self);
    if (!file->queue_.empty()) {
        Completion completion = file->queue_.pop();
        file->deliver(completion);
    }
}

void RealFileObject::deliver(const Completion& completion) noexcept {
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
    dropBlock();
}

}  // namespace zevr::player
