// The whole component: one object with three faces, serving one recording.
// Its operations are spread over the folders by subsystem: identity and
// plug-in information here, the reader state machine and headers in
// reader/, frame packets and seeking in packets/. Each subsystem's own state
// is a small type in its folder that this class composes: the frame index
// (reader/held_index.h), the bookkeeping of file calls
// (reader/file_call_book.h) and the held frame (packets/held_frame.h). The
// pure decoders of the recording's bytes, with the layout constants, are in
// decoders/, which depends on none of them.
//
// What the component asks of the host's file object: one completion for
// every Init, Seek or Read call that returned PNR_OK, in the order of the
// calls. Completions carry nothing that tells them apart, so a file object
// that never completes such a call leaves the request it serves unanswered.
// A call that returns anything else and has not completed inside itself is
// taken as completed there with the code it returned (a Read with no
// buffer); a completion that still comes for it later is refused like any
// the state does not admit. After a Seek or an InitFileFormat on the same
// file object, the completions still owed for the operations they took the
// place of are refused, in call order; another file object, or Close, owes
// nothing of them.
#pragma once

#include "decoders/byte_order.h"
#include "packets/held_frame.h"
#include "plugin/reference_count.h"
#include "reader/file_call_book.h"
#include "reader/held_index.h"
#include "reader/reader_state.h"
#include "rma/class_factory.h"
#include "rma/error_messages.h"
#include "rma/file_format.h"
#include "rma/plugin.h"
#include "rma/ref_ptr.h"

namespace zevr {

using rma::BOOL;
using rma::GUID;
using rma::PN_RESULT;
using rma::UINT16;
using rma::UINT32;
using rma::UINT8;

class RecordingFileFormat final : public rma::IRMAFileFormatObject,
                                  public rma::IRMAFileResponse,
                                  public rma::IRMAPlugin {
public:
    // A new component with a count of 0, or nullptr when memory runs out.
    static RecordingFileFormat* Create() noexcept;

    // IUnknown, the same on every face.
    PN_RESULT RMA_STDCALL QueryInterface(const GUID& iid, void** object) override;
    UINT32 RMA_STDCALL AddRef() override;
    UINT32 RMA_STDCALL Release() override;

    // IRMAPlugin
    PN_RESULT RMA_STDCALL GetPluginInfo(BOOL& loadMultiple, const char*& description, const char*& copyright,
                                        const char*& moreInfo, UINT32& version) override;
    PN_RESULT RMA_STDCALL InitPlugin(rma::IUnknown* context) override;

    // IRMAFileFormatObject
    PN_RESULT RMA_STDCALL GetFileFormatInfo(const char**& mimeTypes, const char**& extensions,
                                            const char**& openNames) override;
    PN_RESULT RMA_STDCALL InitFileFormat(rma::IUnknown* request, rma::IRMAFormatResponse* response,
                                         rma::IRMAFileObject* file) override;
    PN_RESULT RMA_STDCALL GetFileHeader() override;
    PN_RESULT RMA_STDCALL GetStreamHeader(UINT16 stream) override;
    PN_RESULT RMA_STDCALL GetPacket(UINT16 stream) override;
    PN_RESULT RMA_STDCALL Seek(UINT32 time) override;
    PN_RESULT RMA_STDCALL Close() override;

    // IRMAFileResponse
    PN_RESULT RMA_STDCALL InitDone(PN_RESULT status) override;
    PN_RESULT RMA_STDCALL CloseDone(PN_RESULT status) override;
    PN_RESULT RMA_STDCALL ReadDone(PN_RESULT status, rma::IRMABuffer* buffer) override;
    PN_RESULT RMA_STDCALL WriteDone(PN_RESULT status) override;
    PN_RESULT RMA_STDCALL SeekDone(PN_RESULT status) override;

    // Read-only views for the module's own tests; not part of any interface.
    ReaderState readerState() const noexcept { return state; }
    UINT32 currentPacketTime() const noexcept { return packetTime; }
    UINT32 currentFrameNumber() const noexcept { return frameNumber; }

private:
    RecordingFileFormat() noexcept;
    ~RecordingFileFormat();

    // --- the reader's transition table (reader/transitions.cpp) ---
    enum class Event : UINT8 { InitDone, SeekDone, ReadDone, GetFileHeader, GetStreamHeader, GetPacket };
    enum class Guard : UINT8 { None, StreamZero, BytesLeft, Repositioning, NotRepositioning };
    // The host services a step calls; a step whose services are gone is refused.
    enum Needs : UINT8 { kResponse = 1, kFile = 2, kFactory = 4, kAll = kResponse | kFile | kFactory };
    struct EventArgs {
        PN_RESULT status = rma::PNR_OK;
        rma::IRMABuffer* buffer = nullptr;
        UINT16 stream = 0;
    };
    using Step = void (RecordingFileFormat::*)(const EventArgs&);
    struct Transition {
        ReaderState state;
        Event event;
        Guard guard;
        UINT8 needs;
        Step step;
    };
    static const Transition kTransitions[];
    static constexpr bool OneRowEach() noexcept;
    PN_RESULT Dispatch(Event event, const EventArgs& args);
    bool GuardHolds(Guard guard, const EventArgs& args) const noexcept;
    bool ServicesHeld(UINT8 needs) const noexcept;

    // --- file calls (reader/file_calls.cpp) ---
    enum class FileCall : UINT8 { Init, Seek, Read };
    bool CallFile(FileCall call, UINT32 argument);
    void NoteDisplacedOperation() noexcept;
    PN_RESULT TakeCompletion(FileCall call, const EventArgs& args);

    // --- reader/ ---
    void PassOnInitDone(const EventArgs& args);
    void StartFileHeader(const EventArgs& args);
    void ReadFileHeader(const EventArgs& args);
    void FileHeaderArrived(const EventArgs& args);
    void StartStreamHeader(const EventArgs& args);
    void ReadStreamHeaderRegion(const EventArgs& args);
    void StreamHeaderArrived(const EventArgs& args);
    void ReadIndexChunk(const EventArgs& args);
    void IndexChunkArrived(const EventArgs& args);
    void IndexArrived(const EventArgs& args);
    void AnswerStreamHeader(const EventArgs& args);

    void SetStreamHeaderProperties();
    void EndWithoutIndex(PN_RESULT code, const char* text);
    void ReportError(PN_RESULT code, const char* text);

    // --- packets/ ---
    void StartFrame(const EventArgs& args);
    void ReadNextFrame();
    void FrameArrived(const EventArgs& args);
    void FrameChunkReached(const EventArgs& args);
    void NextFragment(const EventArgs& args);
    void SendNextFragment();
    inline void DeliverFragment(rma::RefPtr<rma::IRMABuffer>& fragment, bool last);
    void EndOfFrame();
    void AbandonFrame();
    void EndStream(PN_RESULT code, const char* text);
    void AnswerSeek(const EventArgs& args);

    // Fields, in the order the component declares them; the frame index
    // and the held frame are each one subsystem's state, kept together.
    ReferenceCount refCount;
    rma::RefPtr<rma::IRMACommonClassFactory> classFactory;
    rma::RefPtr<rma::IRMAFileObject> fileObject;
    rma::RefPtr<rma::IRMAFormatResponse> formatResponse;
    ReaderState state = ReaderState::Ready;
    UINT32 packetTime = 0;
    rma::RefPtr<rma::IRMAErrorMessages> errorMessages;
    rma::RefPtr<rma::IRMAValues> streamHeader;
    UINT8 mainHeader[84] = {};
    HeldIndex index;
    UINT32 frameNumber = 0;
    UINT32 frameCount = 0;
    HeldFrame heldFrame;

    // The frame period of mainHeader, worked out when the file header
    // arrives: the clock takes this step after every frame.
    UINT32 framePeriodMs = 0;
    // Passing over empty frames without recursion: while a frame read's Read
    // call is on the stack, a frame without payload that completes inside it
    // only raises passedOverFrame, and the loop around Read reads on if
    // nothing else was started since.
    bool insideFrameRead = false;
    bool passedOverFrame = false;
    // A frame dropped for want of a fragment buffer or packet leaves the file
    // past its chunk: the next frame read first seeks back to it, and the
    // seek's completion comes in FrameRead while repositioning is set.
    bool restartFrame = false;
    bool repositioning = false;
    // Which file call the state waits for, and the completions still owed
    // for displaced operations (reader/file_call_book.h).
    FileCallBook fileCalls;
};

}  // namespace zevr
