// The reader's part of InitFileFormat and Close: opening the file object,
// and giving every host reference back.
#include <utility>

#include "reader/recording_reader.h"

namespace zevr {

namespace {
constexpr rma::UINT32 kOpenForBinaryRead = rma::kFileRead | rma::kFileBinary;  // 5
}

void RecordingReader::Open(rma::IRMAFormatResponse* response, rma::IRMAFileObject* file) {
    // An index belongs to the file it was read from: until this file's
    // stream header has loaded its own, a Seek has no entry to start on and
    // is refused, and so cannot take the place of the Init below.
    index.forget();
    // The same file object still owes the completions of what it was asked
    // before; another one's can no longer be told apart from the new one's.
    if (file != nullptr && file == services.fileObject.get()) {
        NoteDisplacedOperation();
    } else {
        fileCalls.forget();
    }
    services.formatResponse.reset();
    services.formatResponse = rma::RefPtr<rma::IRMAFormatResponse>::retain(response);
    services.fileObject.reset();
    services.fileObject = rma::RefPtr<rma::IRMAFileObject>::retain(file);
    if (services.fileObject) {
        state = ReaderState::InitPending;
        CallFile(FileCall::Init, kOpenForBinaryRead);
    }
}

void RecordingReader::PassOnInitDone(rma::PN_RESULT status) {
    state = ReaderState::Ready;
    services.formatResponse->InitDone(status);
}

// The state stays as it was, and without services every later request is
// refused.
void RecordingReader::Close() {
    index.forget();
    streamHeader.reset();
    // Out of its field before it is called: a Close that calls back into the
    // component, even into Close, finds no file object to close again.
    if (auto file = std::move(services.fileObject)) {
        file->Close();
    }
    fileCalls.forget();
    services.formatResponse.reset();
    services.classFactory.reset();
    services.errorMessages.reset();
}

}  // namespace zevr
