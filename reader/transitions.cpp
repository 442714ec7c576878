// The reader's transition table. Every request and completion that depends
// on the state is looked up here; a combination that is not listed, or
// whose host services are gone, is refused with PNR_UNEXPECTED and changes
// nothing. InitFileFormat, Seek, Close, CloseDone and WriteDone are taken in
// every state and do not pass through the table.
#include <cstddef>

#include "plugin/recording_file_format.h"

namespace zevr {

using S = ReaderState;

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
        case Guard::BytesLeft: return heldFrame.bytesLeft > 0;
        case Guard::Repositioning: return repositioning;
        case Guard::NotRepositioning: return !repositioning;
    }
    return false;
}

bool RecordingFileFormat::ServicesHeld(UINT8 needs) const noexcept {
    return ((needs & kResponse) == 0 || formatResponse) && ((needs & kFile) == 0 || fileObject) &&
           ((needs & kFactory) == 0 || classFactory);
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
        if (row.event != event || row.state != state) {
            continue;
        }
        if (!GuardHolds(row.guard, args) || !ServicesHeld(row.needs)) {
            return rma::PNR_UNEXPECTED;
        }
        (this->*(row.step))(args);
        return rma::PNR_OK;
    }
    return rma::PNR_UNEXPECTED;
}

PN_RESULT RecordingFileFormat::GetFileHeader() {
    return Dispatch(Event::GetFileHeader, {});
}

PN_RESULT RecordingFileFormat::GetStreamHeader(UINT16 stream) {
    return Dispatch(Event::GetStreamHeader, {.stream = stream});
}

PN_RESULT RecordingFileFormat::GetPacket(UINT16 stream) {
    return Dispatch(Event::GetPacket, {.stream = stream});
}

// A completion known not to be a displaced operation's: the state decides.
PN_RESULT RecordingFileFormat::TakeCompletion(FileCall call, const EventArgs& args) {
    switch (call) {
        case FileCall::Init: return Dispatch(Event::InitDone, args);
        case FileCall::Seek: return Dispatch(Event::SeekDone, args);
        case FileCall::Read: return Dispatch(Event::ReadDone, args);
    }
    return rma::PNR_UNEXPECTED;
}

PN_RESULT RecordingFileFormat::InitDone(PN_RESULT status) {
    if (fileCalls.takeDisplaced()) {
        return rma::PNR_UNEXPECTED;
    }
    return TakeCompletion(FileCall::Init, {.status = status});
}

PN_RESULT RecordingFileFormat::SeekDone(PN_RESULT status) {
    if (fileCalls.takeDisplaced()) {
        return rma::PNR_UNEXPECTED;
    }
    return TakeCompletion(FileCall::Seek, {.status = status});
}

PN_RESULT RecordingFileFormat::ReadDone(PN_RESULT status, rma::IRMABuffer* buffer) {
    if (fileCalls.takeDisplaced()) {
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
