// Every call on the file object, and how its outcome is settled. The file
// object delivers one completion for every call that returned PNR_OK, in
// call order; a call that returns anything else and has not completed
// inside itself never will, so it is taken as completed there and then with
// the code it returned. The numbers and counts are kept by FileCallBook.
#include "plugin/recording_file_format.h"

namespace zevr {

// The component's own reference keeps it alive across the call: the
// completion may come inside it, and the host may let go of the component
// from inside the answer. False when the component is gone on return.
bool RecordingFileFormat::CallFile(FileCall call, UINT32 argument) {
    const UINT32 serial = fileCalls.begin();
    AddRef();
    PN_RESULT result = rma::PNR_OK;
    switch (call) {
        case FileCall::Init:
            result = fileObject->Init(argument, static_cast<rma::IRMAFileResponse*>(this));
            break;
        case FileCall::Seek: result = fileObject->Seek(argument, rma::kFalse); break;
        case FileCall::Read: result = fileObject->Read(argument); break;
    }
    if (fileCalls.settle(serial, result != rma::PNR_OK)) {
        TakeCompletion(call, {.status = result, .buffer = nullptr});
    }
    return Release() != 0;
}

// The file operation that the state names as outstanding, if any, is taken
// the place of.
void RecordingFileFormat::NoteDisplacedOperation() noexcept {
    if (state == ReaderState::Ready || state == ReaderState::Fragmenting) {
        return;
    }
    fileCalls.displace();
}

}  // namespace zevr
