// The host's class factory: makes buffers, packets and property sets, logs
// every call and fails chosen calls on request.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "host/host_object.h"
#include "rma/class_factory.h"

namespace zevr::host {

class ClassFactory final : public HostObject<rma::IRMACommonClassFactory, rma::IID_IRMACommonClassFactory> {
public:
    static constexpr Kind kKind = Kind::ClassFactory;

    struct Call {
        std::optional<Kind> kind;  // empty for a class id the factory does not know
        bool succeeded;
        Tracked* object;  // what was made, null when the call failed
    };

    explicit ClassFactory(Ledger& ledger) : objects_(ledger) {}

    // A failing call stores a null pointer and returns PNR_OUTOFMEMORY; an
    // unknown class id stores a null pointer and returns PNR_NOINTERFACE.
    rma::PN_RESULT RMA_STDCALL CreateInstance(const rma::GUID& classId, void** object) override;

    // Fails the n-th call, counting every call from 1.
    void failCall(unsigned n) { failingCalls_.insert(n); }
    // Fails every call for that class.
    void failKind(Kind kind) { failingKinds_.insert(kind); }
    // Fails the n-th call for that class, counting from 1 among its calls.
    void failKindCall(Kind kind, unsigned n) { failingKindCalls_.insert({kind, n}); }
    void clearFaults();

    const std::vector<Call>& calls() const noexcept { return calls_; }
    // Forgets the log; the fault counters keep counting.
    void clearCalls() noexcept { calls_.clear(); }
    // Every call so far, the forgotten ones too.
    unsigned callCount() const noexcept { return callSerial_; }
    unsigned madeCount(Kind kind) const noexcept;
    // The objects made so far of that kind, in order.
    std::vector<Tracked*> made(Kind kind) const;

private:
    bool shouldFail(unsigned call, Kind kind, unsigned kindCall) const;

    Ledger& objects_;
    std::vector<Call> calls_;
    std::set<unsigned> failingCalls_;
    std::set<Kind> failingKinds_;
    std::set<std::pair<Kind, unsigned>> failingKindCalls_;
    unsigned callSerial_ = 0;
    unsigned serial_[3] = {0, 0, 0};
};

}  // namespace zevr::host
