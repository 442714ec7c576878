// The file-format plug-in's face towards the host, and the host's answers.
#pragma once

#include "rma/file_object.h"
#include "rma/packet.h"
#include "rma/values.h"

namespace rma {

class IRMAFormatResponse : public IUnknown {
public:
    virtual PN_RESULT RMA_STDCALL InitDone(PN_RESULT status) = 0;
    virtual PN_RESULT RMA_STDCALL PacketReady(PN_RESULT status, IRMAPacket* packet) = 0;
    virtual PN_RESULT RMA_STDCALL SeekDone(PN_RESULT status) = 0;
    // A refused main header still brings its property set, with PNR_INVALID_FILE; the set is null
    // only when creating it failed.
    virtual PN_RESULT RMA_STDCALL FileHeaderReady(PN_RESULT status, IRMAValues* header) = 0;
    virtual PN_RESULT RMA_STDCALL StreamHeaderReady(PN_RESULT status, IRMAValues* header) = 0;
    // When the index can't be loaded, this comes before StreamHeaderReady, which then carries the
    // failure code.
    virtual PN_RESULT RMA_STDCALL StreamDone(UINT16 stream) = 0;
};

class IRMAFileFormatObject : public IUnknown {
public:
    // Each list ends with an empty entry.
    virtual PN_RESULT RMA_STDCALL GetFileFormatInfo(const char**& mimeTypes, const char**& extensions,
                                                    const char**& openNames) = 0;
    virtual PN_RESULT RMA_STDCALL InitFileFormat(IUnknown* request, IRMAFormatResponse* response,
                                                 IRMAFileObject* fileObject) = 0;
    virtual PN_RESULT RMA_STDCALL GetFileHeader() = 0;
    // Accepted only for stream 0 with the reader Ready; otherwise PNR_UNEXPECTED is returned and
    // no answer follows.
    virtual PN_RESULT RMA_STDCALL GetStreamHeader(UINT16 stream) = 0;
    virtual PN_RESULT RMA_STDCALL GetPacket(UINT16 stream) = 0;
    virtual PN_RESULT RMA_STDCALL Seek(UINT32 time) = 0;
    // Taken in every state; it gives back the host references, so later header and packet requests
    // return PNR_UNEXPECTED.
    virtual PN_RESULT RMA_STDCALL Close() = 0;
};

}  // namespace rma
