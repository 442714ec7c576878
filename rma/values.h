#pragma once

#include "rma/buffer.h"

namespace rma {

class IRMAValues : public IUnknown {
public:
    virtual PN_RESULT RMA_STDCALL SetPropertyULONG32(const char* name, UINT32 value) = 0;
    virtual PN_RESULT RMA_STDCALL SetPropertyBuffer(const char* name, IRMABuffer* buffer) = 0;
    virtual PN_RESULT RMA_STDCALL GetPropertyBuffer(const char* name, IRMABuffer*& buffer) = 0;
    // The buffer holds the text with its terminating zero byte.
    virtual PN_RESULT RMA_STDCALL SetPropertyCString(const char* name, IRMABuffer* text) = 0;
};

}  // namespace rma
