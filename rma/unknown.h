// The root of every interface: identity and reference count. Interfaces are
// pure virtual operations in slot order and nothing else: no destructor, no
// data, so that the vtable layout is the platform's.
#pragma once

#include "rma/result.h"
#include "rma/types.h"

namespace rma {

class IUnknown {
public:
    virtual PN_RESULT RMA_STDCALL QueryInterface(const GUID& iid, void** object) = 0;
    virtual UINT32 RMA_STDCALL AddRef() = 0;
    virtual UINT32 RMA_STDCALL Release() = 0;
};

}  // namespace rma
