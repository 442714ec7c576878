// The module's one export.
#include "rma/entry.h"
#include "plugin/recording_file_format.h"

#if defined(_WIN32)
#define ZEVR_EXPORT __declspec(dllexport)
#else
#define ZEVR_EXPORT __attribute__((visibility("default")))
#endif

extern "C" ZEVR_EXPORT rma::PN_RESULT RMA_STDCALL RMACreateInstance(rma::IUnknown** object) {
    if (object == nullptr) {
        return rma::PNR_UNEXPECTED;
    }
    zevr::RecordingFileFormat* component = zevr::RecordingFileFormat::Create();
    // Create allocates with nothrow new, so running out of memory arrives here as null, not as an
    // exception.
    if (component == nullptr) {
        *object = nullptr;
        return rma::PNR_OUTOFMEMORY;
    }
    // Converting through IRMAPlugin yields the same pointer QueryInterface gives for IID_IUnknown,
    // so the component keeps one identity.
    rma::IRMAPlugin* face = component;
    *object = face;
    face->AddRef();  // the host's reference: the count goes from 0 to 1
    return rma::PNR_OK;
}
