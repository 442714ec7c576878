/*
 * Declares the optional error sink; the reader reports bad content here before it answers the
 * host.
 */
#pragma once

#include "rma/unknown.h"

namespace rma {

class IRMAErrorMessages : public IUnknown {
public:
    virtual PN_RESULT RMA_STDCALL Report(UINT8 severity, PN_RESULT code, UINT32 userCode, const char* text,
                                         const char* moreInfo) = 0;
};

}  // namespace rma
