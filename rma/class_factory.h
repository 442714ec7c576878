#pragma once

#include "rma/unknown.h"

namespace rma {

class IRMACommonClassFactory : public IUnknown {
public:
    // A new object holding one reference for the caller, or an empty pointer.
    virtual PN_RESULT RMA_STDCALL CreateInstance(const GUID& classId, void** object) = 0;
};

}  // namespace rma
