// The context handed to InitPlugin: it offers the class factory and the
// error sink, with one reference per answer.
#pragma once

#include "ref_counted.h"
#include "rma/class_factory.h"
#include "rma/error_messages.h"

namespace zevr::player {

class HostContext final : public RefCounted<rma::IUnknown, rma::IID_IUnknown> {
public:
    // Neither is owned; both must outlive the context's users.
    HostContext(rma::IRMACommonClassFactory& factory, rma::IRMAErrorMessages& sink)
        : factory_(factory), sink_(sink) {
        takeCreationReference();
    }

    rma::PN_RESULT RMA_STDCALL QueryInterface(const rma::GUID& iid, void** object) override;

private:
    rma::IRMACommonClassFactory& factory_;
    rma::IRMAErrorMessages& sink_;
};

}  // namespace zevr::player
