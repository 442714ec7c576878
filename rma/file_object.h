// The host's asynchronous file object and the completion interface it calls
// back on.
#pragma once

#include "rma/buffer.h"

namespace rma {

class IRMAFileResponse : public IUnknown {
public:
    virtual PN_RESULT RMA_STDCALL InitDone(PN_RESULT status) = 0;
    virtual PN_RESULT RMA_STDCALL CloseDone(PN_RESULT status) = 0;
    virtual PN_RESULT RMA_STDCALL ReadDone(PN_RESULT status, IRMABuffer* buffer) = 0;
    virtual PN_RESULT RMA_STDCALL WriteDone(PN_RESULT status) = 0;
    virtual PN_RESULT RMA_STDCALL SeekDone(PN_RESULT status) = 0;
};

// Open flags for Init.
inline constexpr UINT32 kFileRead = 0x01;
inline constexpr UINT32 kFileBinary = 0x04;

class IRMAFileObject : public IUnknown {
public:
    virtual PN_RESULT RMA_STDCALL Init(UINT32 flags, IRMAFileResponse* response) = 0;
    virtual PN_RESULT RMA_STDCALL Close() = 0;
    virtual PN_RESULT RMA_STDCALL Read(UINT32 count) = 0;
    virtual PN_RESULT RMA_STDCALL Seek(UINT32 offset, BOOL relative) = 0;
};

}  // namespace rma
