/*
 * Declares the counted byte block in which file reads deliver their data and property sets keep
 * the index.
 */
#pragma once

#include "rma/unknown.h"

namespace rma {

class IRMABuffer : public IUnknown {
public:
    virtual PN_RESULT RMA_STDCALL Set(const UINT8* data, UINT32 length) = 0;
    virtual PN_RESULT RMA_STDCALL SetSize(UINT32 length) = 0;
    virtual UINT32 RMA_STDCALL GetSize() = 0;
    virtual UINT8* RMA_STDCALL GetBuffer() = 0;
};

}  // namespace rma
