/*
 * Interface through which one call sets a packet's buffer, time, stream, flags and rule.
 */
#pragma once

#include "rma/buffer.h"

namespace rma {

class IRMAPacket : public IUnknown {
public:
    virtual PN_RESULT RMA_STDCALL Set(IRMABuffer* buffer, UINT32 time, UINT16 stream, UINT8 asmFlags,
                                      UINT16 asmRule) = 0;
};

}  // namespace rma
