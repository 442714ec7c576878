// The whole component: one object with three faces, serving one recording.
// It owns its identity, its lifetime and the plug-in information
// (plugin/), and composes the two subsystems that do the file work, each a
// type in its own folder with its own state: the recording reader
// (reader/recording_reader.h: the host services, the reader state, the
// file and stream headers, the frame index and the file calls'
// bookkeeping) and packet delivery (packets/frame_packets.h: the frame
// number, the packet clock and the held frame). The reader knows nothing
// of packet delivery, and neither knows this class: the reader reaches it
// through ReaderOwner, which this class implements. Every request and
// completion that depends on the reader's state goes through the
// transition table (plugin/transitions.cpp), whose rows name the
// subsystems' steps.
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

#include "packets/frame_packets.h"
#include "plugin/reference_count.h"
#include "reader/reader_owner.h"
#include "reader/reader_state.h"
#include "reader/recording_reader.h"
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
    ReaderState readerState() const noexcept { return reader.state; }
    UINT32 currentPacketTime() const noexcept { return packets.packetTime; }
    UINT32 currentFrameNumber() const noexcept { return packets.frameNumber; }

private:
    RecordingFileFormat() noexcept;
    ~RecordingFileFormat();

    // --- the transition table (plugin/transitions.cpp) ---
    enum class Event : UINT8 { InitDone, SeekDone, ReadDone, GetFileHeader, GetStreamHeader, GetPacket };
    enum class Guard : UINT8 { None, StreamZero, BytesLeft, Repositioning, NotRepositioning };
    struct EventArgs {
        PN_RESULT status = rma::PNR_OK;
        rma::IRMABuffer* buffer = nullptr;
        UINT16 stream = 0;
    };
    // The rows' steps, each handing the event to the subsystem whose step it
    // is: the reader's header steps, packet delivery's frame steps.
    using Step = void (RecordingFileFormat::*)(const EventArgs&);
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
    void StartFrame(const EventArgs& args);
    void FrameArrived(const EventArgs& args);
    void FrameChunkReached(const EventArgs& args);
    void NextFragment(const EventArgs& args);
    void AnswerSeek(const EventArgs& args);

    struct Transition {
        ReaderState state;
        Event event;
        Guard guard;
        UINT8 needs;  // HostServices::Needs
        Step step;
    };
    static const Transition kTransitions[];
    static constexpr bool OneRowEach() noexcept;
    PN_RESULT Dispatch(Event event, const EventArgs& args);
    bool GuardHolds(Guard guard, const EventArgs& args) const noexcept;

    // A completion known not to be a displaced operation's: the state decides.
    PN_RESULT TakeCompletion(FileCall call, const EventArgs& args);

    // The reader's way back into the component (plugin/transitions.cpp):
    // every file call, made holding the component alive across it, with the
    // completion of one that failed inside itself taken through the table.
    class Owner final : public ReaderOwner {
    public:
        explicit Owner(RecordingFileFormat& owningComponent) noexcept : component(owningComponent) {}
        bool CallFile(FileCall call, UINT32 argument) override;
        void StopPacketClock() override;
        void DeliverFromFirstFrame() override;

    private:
        RecordingFileFormat& component;
    };

    ReferenceCount refCount;
    Owner owner{*this};
    RecordingReader reader{owner};
    FramePackets packets;
};

}  // namespace zevr
