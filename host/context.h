// The context handed to InitPlugin: answers for the class factory and the
// error sink it was built with.
#pragma once

#include <vector>

#include "host/host_object.h"
#include "rma/class_factory.h"
#include "rma/error_messages.h"
#include "rma/ref_ptr.h"

namespace zevr::host {

class Context final : public HostObject<rma::IUnknown, rma::IID_IUnknown> {
public:
    static constexpr Kind kKind = Kind::Context;

    // Either may be null: the context then does not offer that interface.
    // The context keeps a reference on each until it is released.
    Context(rma::IRMACommonClassFactory* factory, rma::IRMAErrorMessages* sink)
        : factory_(rma::RefPtr<rma::IRMACommonClassFactory>::retain(factory)),
          sink_(rma::RefPtr<rma::IRMAErrorMessages>::retain(sink)) {}

    // IUnknown, IRMACommonClassFactory and IRMAErrorMessages, one reference
    // per answer; anything else, or one it was built without, is refused.
    rma::PN_RESULT RMA_STDCALL QueryInterface(const rma::GUID& iid, void** object) override;

    // Every identifier asked for, in order.
    const std::vector<rma::GUID>& queries() const noexcept { return queries_; }

private:
    void dropReferences() noexcept override;

    rma::RefPtr<rma::IRMACommonClassFactory> factory_;
    rma::RefPtr<rma::IRMAErrorMessages> sink_;
    std::vector<rma::GUID> queries_;
};

}  // namespace zevr::host
