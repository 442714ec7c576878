// Identity and lifetime: one object, one count, three faces.
#include "plugin/recording_file_format.h"

#include <new>

#include "rma/guids.h"

namespace zevr {

RecordingFileFormat::RecordingFileFormat() noexcept = default;

// Close only gives back what is held, so after the host's own Close this
// makes no call; before it, it closes the file object and gives back every
// reference, whichever of InitPlugin and InitFileFormat ran. A frame still
// held goes back with the rest.
RecordingFileFormat::~RecordingFileFormat() {
    Close();
}

RecordingFileFormat* RecordingFileFormat::Create() noexcept {
    return new (std::nothrow) RecordingFileFormat();
}

PN_RESULT RecordingFileFormat::QueryInterface(const GUID& iid, void** object) {
    if (object == nullptr) {
        return rma::PNR_NOINTERFACE;
    }
    rma::IUnknown* face = nullptr;
    if (iid == rma::IID_IUnknown || iid == rma::IID_IRMAPlugin) {
        face = static_cast<rma::IRMAPlugin*>(this);
    } else if (iid == rma::IID_IRMAFileResponse) {
        face = static_cast<rma::IRMAFileResponse*>(this);
    } else if (iid == rma::IID_IRMAFileFormatObject) {
        face = static_cast<rma::IRMAFileFormatObject*>(this);
    }
    if (face == nullptr) {
        *object = nullptr;
        return rma::PNR_NOINTERFACE;
    }
    face->AddRef();
    *object = face;
    return rma::PNR_OK;
}

UINT32 RecordingFileFormat::AddRef() {
    return static_cast<UINT32>(refCount.increment());
}

UINT32 RecordingFileFormat::Release() {
    const rma::INT32 count = refCount.decrement();
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<UINT32>(count);
}

}  // namespace zevr
