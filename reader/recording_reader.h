// The recording reader: the request and completion state over the host's
// file object, the file header with the main header kept from it, and the
// stream header with the frame index. Its steps are the rows of the
// component's transition table that read headers; each sets `state` before
// it calls the file object and before it answers the host. Packet delivery
// (packets/) builds on it; it knows nothing of packet delivery, and reaches
// the component around it only through ReaderOwner.
//
// Where each step is: opening and closing in reader/open_close.cpp, the
// file calls below, the file header in reader/file_header.cpp, the stream
// header and the index in reader/stream_header.cpp.
#pragma once

#include "reader/file_call_book.h"
#include "reader/held_index.h"
#include "reader/host_services.h"
#include "reader/reader_owner.h"
#include "reader/reader_state.h"
#include "rma/ref_ptr.h"
#include "rma/values.h"

namespace zevr {

class RecordingReader {
public:
    explicit RecordingReader(ReaderOwner& readerOwner) noexcept : owner(readerOwner) {}
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // --- opening and closing (reader/open_close.cpp) ---
    // InitFileFormat: the references of an earlier one are given back
    // before the new ones are stored, and the file object is opened.
    void Open(rma::IRMAFormatResponse* response, rma::IRMAFileObject* file);
    void PassOnInitDone(rma::PN_RESULT status);
    // Gives back every host reference the reader holds, the file object
    // closed first.
    void Close();

    // --- the file calls ---
    // Every call on the file object, and how its outcome is settled. The
    // file object delivers one completion for every call that returned
    // PNR_OK, in call order; a call that returns anything else and has not
    // completed inside itself never will, so it is taken as completed there
    // and then with the code it returned. The numbers and counts are kept by
    // FileCallBook. The steps call through the component
    // (ReaderOwner::CallFile), which holds itself alive across the call,
    // makes it, settles it with fileCalls and takes the completion of a
    // failed one.
    bool CallFile(FileCall call, rma::UINT32 argument) { return owner.CallFile(call, argument); }

    // The file operation that the state names as outstanding, if any, is
    // taken the place of: a Seek, or an InitFileFormat on the same file
    // object.
    void NoteDisplacedOperation() noexcept {
        if (state == ReaderState::Ready || state == ReaderState::Fragmenting) {
            return;
        }
        fileCalls.displace();
    }

    // --- the file header (reader/file_header.cpp) ---
    void StartFileHeader();
    void ReadFileHeader();
    void FileHeaderArrived(rma::PN_RESULT status, rma::IRMABuffer* buffer);

    // --- the stream header and the index (reader/stream_header.cpp) ---
    void StartStreamHeader();
    void ReadStreamHeaderRegion();
    void StreamHeaderArrived(rma::IRMABuffer* buffer);
    void ReadIndexChunk();
    void IndexChunkArrived(rma::IRMABuffer* buffer);
    void IndexArrived(rma::IRMABuffer* buffer);
    void AnswerStreamHeader(rma::PN_RESULT status);

    // The frames that can be delivered: those the file header counts and
    // the index holds entries for.
    rma::UINT32 deliverableFrames() const noexcept { return index.deliverableFrames(frameCount); }

    HostServices services;
    ReaderState state = ReaderState::Ready;
    rma::RefPtr<rma::IRMAValues> streamHeader;
    rma::UINT8 mainHeader[84] = {};
    HeldIndex index;
    rma::UINT32 frameCount = 0;
    // The frame period of mainHeader, worked out when the file header
    // arrives: the packet clock takes this step after every frame.
    rma::UINT32 framePeriodMs = 0;
    // Which file call the state waits for, and the completions still owed
    // for displaced operations.
    FileCallBook fileCalls;

private:
    void SetStreamHeaderProperties();
    void EndWithoutIndex(rma::PN_RESULT code, const char* text);

    ReaderOwner& owner;
};

}  // namespace zevr
