// The IUnknown part shared by every host object: identity for IUnknown and
// the object's own interface, references counted in the ledger.
#pragma once

#include "host/ledger.h"
#include "rma/guids.h"
#include "rma/unknown.h"

namespace zevr::host {

template <class Interface, const rma::GUID& InterfaceId>
class HostObject : public Interface, public Tracked {
public:
    rma::PN_RESULT RMA_STDCALL QueryInterface(const rma::GUID& iid, void** object) override {
        if (object == nullptr) {
            return rma::PNR_UNEXPECTED;
        }
        if (iid == rma::IID_IUnknown || iid == InterfaceId) {
            *object = static_cast<Interface*>(this);
            addRef();
            return rma::PNR_OK;
        }
        *object = nullptr;
        return rma::PNR_NOINTERFACE;
    }
    rma::UINT32 RMA_STDCALL AddRef() override { return addRef(); }
    rma::UINT32 RMA_STDCALL Release() override { return release(); }
};

}  // namespace zevr::host
