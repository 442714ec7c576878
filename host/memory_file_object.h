// The host's file object over bytes in memory. It completes each operation
// either inside the call or from a queue that the test drains, records every
// call, and injects faults on request.
//
// It holds no lasting reference on the response passed to Init: a reference
// is taken only while a completion is pending or being delivered, so that a
// component can go away without Close. After Close the response is
// forgotten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/host_object.h"
#include "rma/file_object.h"
#include "rma/ref_ptr.h"

namespace zevr::host {

// The platform declarations give IRMAFileObject no identifier of its own, so
// it answers QueryInterface for IUnknown only.
class MemoryFileObject final : public HostObject<rma::IRMAFileObject, rma::IID_IUnknown> {
public:
    static constexpr Kind kKind = Kind::FileObject;

    enum class Mode { Immediate, Deferred };
    enum class Op { Init, Seek, Read, Close };

    struct Call {
        Op op;
        rma::UINT32 argument;   // Init: flags; Seek: offset; Read: count; Close: 0
        bool relative = false;  // Seek only
        bool operator==(const Call&) const = default;
    };

    enum class FaultAction {
        FailStatus,    // complete with `status`, no bytes, position unchanged
        ShortRead,     // deliver at most `limit` bytes
        NullBuffer,    // complete a read with PNR_OK and a null buffer, position unchanged
        NoCompletion,  // accept the call and never complete it
        RefuseCall,    // return `status` from the call itself and never complete it
        FailInCall,    // complete with `status` and no bytes inside the call, whatever the mode
    };

    struct Fault {
        // Which call: the n-th call of `op` (1-based), or of any op when
        // `op` is empty; every such call when `nth` is 0.
        std::optional<Op> op;
        unsigned nth = 0;
        FaultAction action = FaultAction::FailStatus;
        rma::PN_RESULT status = rma::PNR_INVALID_FILE;
        rma::UINT32 limit = 0;
    };

    // What Close answers. Many file objects answer it with CloseDone inside
    // the call, some queue it; a component must survive either, also while
    // it is being destroyed.
    enum class CloseDoneWay {
        None,          // no CloseDone
        AsCompletion,  // like every completion: a reference on the response held around it, inside the
                       // call or, deferred, held in the queue until it is delivered
        PlainInCall,   // inside the call, with no reference of its own
    };

    MemoryFileObject(Ledger& ledger, std::vector<std::uint8_t> bytes, Mode mode = Mode::Immediate)
        : objects_(ledger), bytes_(std::move(bytes)), mode_(mode) {}

    rma::PN_RESULT RMA_STDCALL Init(rma::UINT32 flags, rma::IRMAFileResponse* response) override;
    rma::PN_RESULT RMA_STDCALL Close() override;
    rma::PN_RESULT RMA_STDCALL Read(rma::UINT32 count) override;
    rma::PN_RESULT RMA_STDCALL Seek(rma::UINT32 offset, rma::BOOL relative) override;

    void setMode(Mode mode) noexcept { mode_ = mode; }
    Mode mode() const noexcept { return mode_; }
    void setCloseDone(CloseDoneWay way) noexcept { closeDone_ = way; }
    // What the component returned from the CloseDone calls made so far.
    const std::vector<rma::PN_RESULT>& closeDoneResults() const noexcept { return closeDoneResults_; }
    void addFault(const Fault& fault) { faults_.push_back(fault); }
    void clearFaults() noexcept { faults_.clear(); }

    // Deferred mode: delivers the next queued completion; false when none.
    bool pump();
    // Delivers completions, those queued by earlier ones too, until none is
    // left or `limit` were delivered; returns how many were delivered.
    std::size_t pumpAll(std::size_t limit = 1'000'000);
    std::size_t pending() const noexcept { return queue_.size(); }
    // The labels of the read buffers that queued completions still hold.
    std::vector<std::string> pendingBufferLabels() const;
    // Drops the queued completions undelivered, with their references.
    void discardPending() noexcept;

    const std::vector<Call>& calls() const noexcept { return calls_; }
    void clearCalls() noexcept { calls_.clear(); }
    // "Init 5, Seek 0, Read 88": for readable failure messages.
    std::string describeCalls() const;
    std::uint64_t position() const noexcept { return position_; }
    bool closed() const noexcept { return closed_; }
    bool initialised() const noexcept { return response_ != nullptr; }
    // Completions delivered so far, and the deepest nesting of completions
    // delivered inside other completions.
    std::size_t delivered() const noexcept { return delivered_; }
    unsigned maxNesting() const noexcept { return maxDepth_; }
    std::size_t size() const noexcept { return bytes_.size(); }

private:
    struct Completion {
        Op op;
        rma::PN_RESULT status;
        rma::RefPtr<rma::IRMAFileResponse> response;
        rma::RefPtr<rma::IRMABuffer> buffer;
    };

    const Fault* faultFor(Op op, unsigned opCall, unsigned anyCall) const noexcept;
    rma::PN_RESULT start(Op op, rma::UINT32 argument, bool relative);
    void deliver(Completion completion) noexcept;
    void dropReferences() noexcept override { discardPending(); }

    Ledger& objects_;
    std::vector<std::uint8_t> bytes_;
    Mode mode_;
    CloseDoneWay closeDone_ = CloseDoneWay::None;
    std::vector<rma::PN_RESULT> closeDoneResults_;
    rma::IRMAFileResponse* response_ = nullptr;  // not owned; see above
    std::uint64_t position_ = 0;
    bool closed_ = false;
    std::vector<Call> calls_;
    std::vector<Fault> faults_;
    unsigned opCalls_[4] = {0, 0, 0, 0};
    unsigned anyCalls_ = 0;
    unsigned readSerial_ = 0;
    std::deque<Completion> queue_;
    std::size_t delivered_ = 0;
    unsigned depth_ = 0;
    unsigned maxDepth_ = 0;
};

const char* fileOpName(MemoryFileObject::Op op) noexcept;

}  // namespace zevr::host
