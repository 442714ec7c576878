#include "host/memory_file_object.h"

#include <algorithm>
#include <exception>
#include <span>
#include <sstream>

#include "host/buffer.h"

namespace zevr::host {

const char* fileOpName(MemoryFileObject::Op op) noexcept {
    switch (op) {
        case MemoryFileObject::Op::Init: return "Init";
        case MemoryFileObject::Op::Seek: return "Seek";
        case MemoryFileObject::Op::Read: return "Read";
        case MemoryFileObject::Op::Close: return "Close";
    }
    return "?";
}

rma::PN_RESULT MemoryFileObject::Init(rma::UINT32 flags, rma::IRMAFileResponse* response) {
    if (!alive()) {
        return rma::PNR_UNEXPECTED;
    }
    response_ = response;
    closed_ = false;
    return start(Op::Init, flags, false);
}

rma::PN_RESULT MemoryFileObject::Close() {
    if (!alive()) {
        return rma::PNR_UNEXPECTED;
    }
    mark("Close");
    rma::PN_RESULT result = start(Op::Close, 0, false);
    // The component may be gone right after Close; nothing new may reach it.
    closed_ = true;
    response_ = nullptr;
    return result;
}

rma::PN_RESULT MemoryFileObject::Read(rma::UINT32 count) {
    if (!alive()) {
        return rma::PNR_UNEXPECTED;
    }
    return start(Op::Read, count, false);
}

rma::PN_RESULT MemoryFileObject::Seek(rma::UINT32 offset, rma::BOOL relative) {
    if (!alive()) {
        return rma::PNR_UNEXPECTED;
    }
    return start(Op::Seek, offset, relative != rma::kFalse);
}

const MemoryFileObject::Fault* MemoryFileObject::faultFor(Op op, unsigned opCall,
                                                          unsigned anyCall) const noexcept {
    for (const auto& fault : faults_) {
        if (fault.op && *fault.op != op) {
            continue;
        }
        unsigned call = fault.op ? opCall : anyCall;
        if (fault.nth == 0 || fault.nth == call) {
            return &fault;
        }
    }
    return nullptr;
}

rma::PN_RESULT MemoryFileObject::start(Op op, rma::UINT32 argument, bool relative) {
    try {
        calls_.push_back({op, argument, relative});
        ++anyCalls_;
        unsigned opCall = ++opCalls_[static_cast<int>(op)];
        const Fault* fault = faultFor(op, opCall, anyCalls_);
        FaultAction action = fault ? fault->action : FaultAction::FailStatus;

        if (fault && action == FaultAction::RefuseCall) {
            return fault->status;
        }
        if (op == Op::Close && (closeDone_ == CloseDoneWay::None || response_ == nullptr)) {
            return rma::PNR_OK;
        }
        if (op == Op::Close && closeDone_ == CloseDoneWay::PlainInCall) {
            rma::IRMAFileResponse* response = response_;
            response_ = nullptr;  // nothing more reaches a component that may be gone on return
            closeDoneResults_.push_back(response->CloseDone(rma::PNR_OK));
            return rma::PNR_OK;
        }
        if (response_ == nullptr) {
            // Not initialised, or closed: there is nobody to complete to.
            return rma::PNR_UNEXPECTED;
        }
        if (fault && action == FaultAction::NoCompletion) {
            return rma::PNR_OK;
        }

        Completion completion{op, rma::PNR_OK, rma::RefPtr<rma::IRMAFileResponse>::retain(response_), {}};
        bool failed = fault && (action == FaultAction::FailStatus || action == FaultAction::FailInCall);
        if (failed) {
            completion.status = fault->status;
        } else if (op == Op::Seek) {
            position_ = relative ? position_ + argument : std::uint64_t{argument};
        } else if (op == Op::Read && !(fault && action == FaultAction::NullBuffer)) {
            std::uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
            std::uint64_t wanted = argument;
            if (fault && action == FaultAction::ShortRead) {
                wanted = std::min<std::uint64_t>(wanted, fault->limit);
            }
            auto count = static_cast<std::size_t>(std::min(wanted, left));
            std::span<const std::uint8_t> delivered(bytes_.data() + (count > 0 ? position_ : 0), count);
            auto* buffer =
                objects_.make<Buffer>(Origin::FileObject, "read " + std::to_string(++readSerial_), delivered);
            completion.buffer = rma::RefPtr<rma::IRMABuffer>::adopt(buffer);
            position_ += count;
        }

        if (mode_ == Mode::Immediate || (fault && action == FaultAction::FailInCall)) {
            deliver(std::move(completion));
        } else {
            queue_.push_back(std::move(completion));
        }
        return rma::PNR_OK;
    } catch (const std::exception&) {
        return rma::PNR_OUTOFMEMORY;
    }
}

void MemoryFileObject::deliver(Completion completion) noexcept {
    ++depth_;
    maxDepth_ = std::max(maxDepth_, depth_);
    ++delivered_;
    switch (completion.op) {
        case Op::Init: completion.response->InitDone(completion.status); break;
        case Op::Seek: completion.response->SeekDone(completion.status); break;
        case Op::Read: completion.response->ReadDone(completion.status, completion.buffer.get()); break;
        case Op::Close: closeDoneResults_.push_back(completion.response->CloseDone(completion.status)); break;
    }
    --depth_;
    // The buffer goes back first, then the response.
    completion.buffer.reset();
    completion.response.reset();
}

bool MemoryFileObject::pump() {
    if (queue_.empty()) {
        return false;
    }
    Completion completion = std::move(queue_.front());
    queue_.pop_front();
    deliver(std::move(completion));
    return true;
}

std::size_t MemoryFileObject::pumpAll(std::size_t limit) {
    std::size_t count = 0;
    while (count < limit && pump()) {
        ++count;
    }
    return count;
}

std::vector<std::string> MemoryFileObject::pendingBufferLabels() const {
    std::vector<std::string> labels;
    for (const auto& completion : queue_) {
        if (const auto* buffer = dynamic_cast<const Tracked*>(completion.buffer.get())) {
            labels.push_back(buffer->label());
        }
    }
    return labels;
}

void MemoryFileObject::discardPending() noexcept {
    // Taken out first: a Release may re-enter and queue again.
    std::deque<Completion> dropped;
    dropped.swap(queue_);
    while (!dropped.empty()) {
        dropped.front().buffer.reset();
        dropped.front().response.reset();
        dropped.pop_front();
    }
}

std::string MemoryFileObject::describeCalls() const {
    std::ostringstream out;
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        if (i > 0) {
            out << ", ";
        }
        out << fileOpName(calls_[i].op);
        if (calls_[i].op != Op::Close) {
            out << ' ' << calls_[i].argument;
        }
        if (calls_[i].relative) {
            out << " (relative)";
        }
    }
    return out.str();
}

}  // namespace zevr::host
