// Opening the file object, and giving every host reference back.
#include <utility>

#include "plugin/recording_file_format.h"

namespace zevr {

namespace {
constexpr UINT32 kOpenForBinaryRead = rma::kFileRead | rma::kFileBinary;  // 5
}

// Taken in every state. The references of an earlier InitFileFormat are
// given back before the new ones are stored.
PN_RESULT RecordingFileFormat::InitFileFormat(rma::IUnknown* /*request*/, rma::IRMAFormatResponse* response,
                                              rma::IRMAFileObject* file) {
    restartFrame = false;
    repositioning = false;
    // An index belongs to the file it was read from: until this file's
    // stream header has loaded its own, a Seek has no entry to start on and
    // is refused, and so cannot take the place of the Init below.
    index.forget();
    // The same file object still owes the completions of what it was asked
    // before; another one's can no longer be told apart from the new one's.
    if (file != nullptr && file == fileObject.get()) {
        NoteDisplacedOperation();
    } else {
        fileCalls.forget();
    }
    formatResponse.reset();
    formatResponse = rma::RefPtr<rma::IRMAFormatResponse>::retain(response);
    fileObject.reset();
    fileObject = rma::RefPtr<rma::IRMAFileObject>::retain(file);
    if (fileObject) {
        state = ReaderState::InitPending;
        CallFile(FileCall::Init, kOpenForBinaryRead);
    }
    return rma::PNR_OK;
}

void RecordingFileFormat::PassOnInitDone(const EventArgs& args) {
    state = ReaderState::Ready;
    formatResponse->InitDone(args.status);
}

// Taken in every state, also with a file operation outstanding; the state
// stays as it was, and without services every later request is refused.
PN_RESULT RecordingFileFormat::Close() {
    restartFrame = false;
    repositioning = false;
    index.forget();
    streamHeader.reset();
    // Out of its field before it is called: a Close that calls back into the
    // component, even into Close, finds no file object to close again.
    if (auto file = std::move(fileObject)) {
        file->Close();
    }
    fileCalls.forget();
    formatResponse.reset();
    classFactory.reset();
    errorMessages.reset();
    // Nothing may point into a frame that has been given back.
    heldFrame.release();
    return rma::PNR_OK;
}

void RecordingFileFormat::ReportError(PN_RESULT code, const char* text) {
    constexpr UINT8 kSeverity = 3;
    if (errorMessages) {
        errorMessages->Report(kSeverity, code, 0, text, nullptr);
    }
}

}  // namespace zevr
