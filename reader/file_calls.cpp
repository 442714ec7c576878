// Every call on the file object, and how its outcome is settled. The file
// object delivers one completion for every call that returned PNR_OK, in
// call order; a call that returns anything else and has not completed
// inside itself never will, so it is taken as completed there and then with
// the code it returned.
#include "plugin/recording_file_format.h"

namespace zevr {

using R = RecordingFileFormat;

// The component's own reference keeps it alive across the call: the
// completion may come inside it, and the host may let go of the component
// from inside the answer. False when the component is gone on return.
bool R::CallFile(FileCall call, UINT32 argument) {
    const UINT32 serial = ++callSerial;
    callOnStack = serial;
    AddRef();
    PN_RESULT result = rma::PNR_OK;
    switch (call) {
        case FileCall::Init:
            result = fileObject->Init(argument, static_cast<rma::IRMAFileResponse*>(this));
            break;
        case FileCall::Seek: result = fileObject->Seek(argument, rma::kFalse); break;
        case FileCall::Read: result = fileObject->Read(argument); break;
    }
    SettleFileCall(call, serial, result);
    return Release() != 0;
}

void R::SettleFileCall(FileCall call, UINT32 serial, PN_RESULT result) {
    if (callOnStack == serial) {
        callOnStack = 0;
    }
    if (displacedOnStack != 0 && serial == displacedOnStack) {
        // A Seek or InitFileFormat took this call's place before it returned.
        // Unless its completion has come since, one fewer is owed when the
        // call failed.
        if (result != rma::PNR_OK && owedUpToDisplacedOnStack > 0 && displacedCompletions > 0) {
            --displacedCompletions;
        }
        displacedOnStack = 0;
        owedUpToDisplacedOnStack = 0;
        return;
    }
    // A later call means this one's completion came inside it and its work
    // went on: the failure it returns belongs to nothing the state waits for.
    if (result == rma::PNR_OK || serial != callSerial) {
        return;
    }
    // Still the operation the state waits for, and no completion will come.
    TakeCompletion(call, {.status = result, .buffer = nullptr});
}

// The file operation that the state names as outstanding, if any, is taken
// the place of: its completion, when it comes, is refused. One whose call
// has not returned yet is settled when it does.
void R::NoteDisplacedOperation() noexcept {
    if (state == ReaderState::Ready || state == ReaderState::Fragmenting) {
        return;
    }
    ++displacedCompletions;
    if (callOnStack != 0 && callOnStack == callSerial) {
        displacedOnStack = callOnStack;
        owedUpToDisplacedOnStack = displacedCompletions;
        callOnStack = 0;
    }
}

// The completion of a file operation that was taken the place of is refused
// like any completion the state does not admit; a buffer it brings is not
// kept.
bool R::DisplacedCompletion() noexcept {
    if (displacedCompletions == 0) {
        return false;
    }
    --displacedCompletions;
    if (owedUpToDisplacedOnStack > 0) {
        --owedUpToDisplacedOnStack;
    }
    return true;
}

// Another file object, or none, owes this component nothing of what the
// one given back was asked.
void R::ForgetOwedCompletions() noexcept {
    displacedCompletions = 0;
    displacedOnStack = 0;
    owedUpToDisplacedOnStack = 0;
    callOnStack = 0;
}

}  // namespace zevr
