// Identity and lifetime: one object, one count, three faces.
#include "plugin/recording_file_format.h"

#include <new>

#include "rma/guids.h"

namespace zevr {

RecordingFileFormat::RecordingFileFormat() noexcept = default;

// Release has given back everything by the time the component is deleted.
RecordingFileFormat::~RecordingFileFormat() = default;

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

// The last reference gone, the component closes itself before it is
// deleted: Close only gives back what is held, so after the host's own Close
// it makes no call; before it, it closes the file object and gives back
// every reference, whichever of InitPlugin and InitFileFormat ran, and a
// frame still held. Close runs holding a reference of the component's own,
// so a host object that takes one and gives it back inside Close (a file
// object that answers Close with CloseDone) cannot bring the count to 0 a
// second time. One that keeps its reference past Close keeps the component
// alive: its Release is then the last, and deletes it.
UINT32 RecordingFileFormat::Release() {
    const rma::INT32 count = refCount.decrement();
    if (count != 0) {
        return static_cast<UINT32>(count);
    }
    refCount.increment();
    Close();
    const rma::INT32 left = refCount.decrement();
    if (left != 0) {
        return static_cast<UINT32>(left);
    }
    delete this;
    return 0;
}

}  // namespace zevr
