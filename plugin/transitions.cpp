// The transition table over the reader's state. Every request and
// completion that depends on the state is looked up here; a combination
// that is not listed, or whose host services are gone, is refused with
// PNR_UNEXPECTED and changes nothing. Each row's step hands the event to
// the subsystem whose step it is, the reader (reader/) or packet delivery
// (packets/). InitFileFormat, Seek, Close, CloseDone and WriteDone are taken
// in every state and do not pass through the table
// (plugin/requests_in_every_state.cpp). The component's file calls are
// here too, since a call that fails inside itself is completed through the
// table; FileCallBook (reader/file_call_book.h) numbers and settles them.
#include <cstddef>

#include "plugin/recording_file_format.h"

namespace zevr {

namespace {
using S = ReaderState;
constexpr UINT8 kResponse = HostServices::kResponse;
constexpr UINT8 kFile = HostServices::kFile;
constexpr UINT8 kFactory = HostServices::kFactory;
constexpr UINT8 kAll = HostServices::kAll;
}  // namespace

// clang-format off
constexpr RecordingFileFormat::Transition RecordingFileFormat::kTransitions[] = {
    // state               event                   guard              needs               step
    {S::InitPending,       Event::InitDone,        Guard::None,       kResponse,          &RecordingFileFormat::PassOnInitDone},
    {S::Ready,             Event::GetFileHeader,   Guard::None,       kAll,               &RecordingFileFormat::StartFileHeader},
    {S::FileHeaderSeek,    Event::SeekDone,        Guard::None,       kFile,              &RecordingFileFormat::ReadFileHeader},
    {S::FileHeaderRead,    Event::ReadDone,        Guard::None,       kFactory|kResponse, &RecordingFileFormat::FileHeaderArrived},
    {S::Ready,             Event::GetStreamHeader, Guard::StreamZero, kAll,               &RecordingFileFormat::StartStreamHeader},
    {S::StreamHeaderSeek,  Event::SeekDone,        Guard::None,       kFile,              &RecordingFileFormat::ReadStreamHeaderRegion},
    {S::StreamHeaderRead,  Event::ReadDone,        Guard::None,       kAll,               &RecordingFileFormat::StreamHeaderArrived},
    {S::IndexSeek,         Event::SeekDone,        Guard::None,       kFile,              &RecordingFileFormat::ReadIndexChunk},
    {S::IndexChunkRead,    Event::ReadDone,        Guard::None,       kFile|kResponse,    &RecordingFileFormat::IndexChunkArrived},
    {S::IndexRead,         Event::ReadDone,        Guard::None,       kAll,               &RecordingFileFormat::IndexArrived},
    {S::FirstFrameSeek,    Event::SeekDone,        Guard::None,       kResponse,          &RecordingFileFormat::AnswerStreamHeader},
    {S::Ready,             Event::GetPacket,       Guard::StreamZero, kAll,               &RecordingFileFormat::StartFrame},
    {S::FrameRead,         Event::ReadDone,        Guard::NotRepositioning, kAll,         &RecordingFileFormat::FrameArrived},
    {S::FrameRead,         Event::SeekDone,        Guard::Repositioning, kAll,            &RecordingFileFormat::FrameChunkReached},
    {S::Fragmenting,       Event::GetPacket,       Guard::BytesLeft,  kAll,               &RecordingFileFormat::NextFragment},
    {S::KeyFrameSeek,      Event::SeekDone,        Guard::None,       kResponse,          &RecordingFileFormat::AnswerSeek},
};
// clang-format on

bool RecordingFileFormat::GuardHolds(Guard guard, const EventArgs& args) const noexcept {
    switch (guard) {
        case Guard::None: return true;
        case Guard::StreamZero: return args.stream == 0;
        case Guard::BytesLeft: return packets.heldFrame.bytesLeft > 0;
        case Guard::Repositioning: return packets.repositioning;
        case Guard::NotRepositioning: return !packets.repositioning;
    }
    return false;
}

// The first row found is the only one: no state and event has two.
constexpr bool RecordingFileFormat::OneRowEach() noexcept {
    for (const Transition& row : kTransitions) {
        std::size_t rows = 0;
        for (const Transition& other : kTransitions) {
            rows += other.state == row.state && other.event == row.event ? 1 : 0;
        }
        if (rows != 1) {
            return false;
        }
    }
    return true;
}

// The event's row for the current state, if its guard holds and its
// services are there, runs its step; every other event is refused and
// changes nothing. The compiler writes it into each caller, where the event
// is known; unrolled, the loop then keeps only the rows of that event
// (without the unroll a fragment costs a third more instructions).
inline PN_RESULT RecordingFileFormat::Dispatch(Event event, const EventArgs& args) {
    static_assert(OneRowEach(), "two rows of the transition table serve the same state and event");
#pragma GCC unroll 32
    for (const Transition& row : kTransitions) {
        if (row.event != event || row.state != reader.state) {
            continue;
        }
        if (!GuardHolds(row.guard, args) || !reader.services.held(row.needs)) {
            return rma::PNR_UNEXPECTED;
        }
        (this->*(row.step))(args);
        return rma::PNR_OK;
    }
    return rma::PNR_UNEXPECTED;
}

// --- the rows' steps, each handing the event to its subsystem ---

void RecordingFileFormat::PassOnInitDone(const EventArgs& args) {
    reader.PassOnInitDone(args.status);
}
void RecordingFileFormat::StartFileHeader(const EventArgs&) {
    reader.StartFileHeader();
}
void RecordingFileFormat::ReadFileHeader(const EventArgs&) {
    reader.ReadFileHeader();
}
void RecordingFileFormat::FileHeaderArrived(const EventArgs& args) {
    reader.FileHeaderArrived(args.status, args.buffer);
}
void RecordingFileFormat::StartStreamHeader(const EventArgs&) {
    reader.StartStreamHeader();
}
void RecordingFileFormat::ReadStreamHeaderRegion(const EventArgs&) {
    reader.ReadStreamHeaderRegion();
}
void RecordingFileFormat::StreamHeaderArrived(const EventArgs& args) {
    reader.StreamHeaderArrived(args.buffer);
}
void RecordingFileFormat::ReadIndexChunk(const EventArgs&) {
    reader.ReadIndexChunk();
}
void RecordingFileFormat::IndexChunkArrived(const EventArgs& args) {
    reader.IndexChunkArrived(args.buffer);
}
void RecordingFileFormat::IndexArrived(const EventArgs& args) {
    reader.IndexArrived(args.buffer);
}
void RecordingFileFormat::AnswerStreamHeader(const EventArgs& args) {
    reader.AnswerStreamHeader(args.status);
}
void RecordingFileFormat::StartFrame(const EventArgs&) {
    packets.ReadNextFrame(reader);
}
void RecordingFileFormat::FrameArrived(const EventArgs& args) {
    packets.FrameArrived(reader, args.status, args.buffer);
}
void RecordingFileFormat::FrameChunkReached(const EventArgs& args) {
    packets.FrameChunkReached(reader, args.status);
}
void RecordingFileFormat::NextFragment(const EventArgs&) {
    packets.SendNextFragment(reader);
}
void RecordingFileFormat::AnswerSeek(const EventArgs& args) {
    packets.AnswerSeek(reader, args.status);
}

// --- requests and completions through the table ---

PN_RESULT RecordingFileFormat::GetFileHeader() {
    return Dispatch(Event::GetFileHeader, {});
}

PN_RESULT RecordingFileFormat::GetStreamHeader(UINT16 stream) {
    return Dispatch(Event::GetStreamHeader, {.stream = stream});
}

PN_RESULT RecordingFileFormat::GetPacket(UINT16 stream) {
    return Dispatch(Event::GetPacket, {.stream = stream});
}

// The component's own reference keeps it alive across the call: the
// completion may come inside it, and the host may let go of the component
// from inside the answer. False when the component is gone on return.
bool RecordingFileFormat::Owner::CallFile(FileCall call, UINT32 argument) {
    RecordingFileFormat& self = component;
    FileCallBook& calls = self.reader.fileCalls;
    const UINT32 serial = calls.begin();
    self.AddRef();
    rma::IRMAFileObject& file = *self.reader.services.fileObject.get();
    PN_RESULT result = rma::PNR_OK;
    switch (call) {
        case FileCall::Init: result = file.Init(argument, static_cast<rma::IRMAFileResponse*>(&self)); break;
        case FileCall::Seek: result = file.Seek(argument, rma::kFalse); break;
        case FileCall::Read: result = file.Read(argument); break;
    }
    if (calls.settle(serial, result != rma::PNR_OK)) {
        self.TakeCompletion(call, {.status = result, .buffer = nullptr});
    }
    return self.Release() != 0;
}
void RecordingFileFormat::Owner::StopPacketClock() {
    component.packets.packetTime = 0;
}
void RecordingFileFormat::Owner::DeliverFromFirstFrame() {
    component.packets.DeliverFromFirstFrame();
}

PN_RESULT RecordingFileFormat::TakeCompletion(FileCall call, const EventArgs& args) {
    switch (call) {
        case FileCall::Init: return Dispatch(Event::InitDone, args);
        case FileCall::Seek: return Dispatch(Event::SeekDone, args);
        case FileCall::Read: return Dispatch(Event::ReadDone, args);
    }
    return rma::PNR_UNEXPECTED;
}

PN_RESULT RecordingFileFormat::InitDone(PN_RESULT status) {
    if (reader.fileCalls.takeDisplaced()) {
        return rma::PNR_UNEXPECTED;
    }
    return TakeCompletion(FileCall::Init, {.status = status});
}

PN_RESULT RecordingFileFormat::SeekDone(PN_RESULT status) {
    if (reader.fileCalls.takeDisplaced()) {
        return rma::PNR_UNEXPECTED;
    }
    return TakeCompletion(FileCall::Seek, {.status = status});
}

// The bytes a read brings: in FrameRead a frame chunk, for
// FramePackets::FrameArrived (packets/frame_packets.cpp); in the header
// states the headers and the index, for the reader's steps.
PN_RESULT RecordingFileFormat::ReadDone(PN_RESULT status, rma::IRMABuffer* buffer) {
    if (reader.fileCalls.takeDisplaced()) {
        return rma::PNR_UNEXPECTED;
    }
    return TakeCompletion(FileCall::Read, {.status = status, .buffer = buffer});
}

// One body for both: the reader writes nothing and never waits for a close.
PN_RESULT RecordingFileFormat::CloseDone(PN_RESULT) {
    return rma::PNR_OK;
}
PN_RESULT RecordingFileFormat::WriteDone(PN_RESULT status) {
    return CloseDone(status);
}

}  // namespace zevr
