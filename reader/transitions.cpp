// The reader's transition table. Every request and completion that depends
// on the state is looked up here; a combination that is not listed, or
// whose host services are gone, is refused with PNR_UNEXPECTED and changes
// nothing. InitFileFormat, Seek, Close, CloseDone and WriteDone are taken in
// every state and do not pass through the table.
#include <cstddef>
#include <utility>

#include "plugin/recording_file_format.h"

namespace zevr {

using S = ReaderState;
using R = RecordingFileFormat;

// clang-format off
constexpr R::Transition R::kTransitions[] = {
    // state               event                   guard              needs               step
    {S::InitPending,       Event::InitDone,        Guard::None,       kResponse,          &R::PassOnInitDone},
    {S::Ready,             Event::GetFileHeader,   Guard::None,       kAll,               &R::StartFileHeader},
    {S::FileHeaderSeek,    Event::SeekDone,        Guard::None,       kFile,              &R::ReadFileHeader},
    {S::FileHeaderRead,    Event::ReadDone,        Guard::None,       kFactory|kResponse, &R::FileHeaderArrived},
    {S::Ready,             Event::GetStreamHeader, Guard::StreamZero, kAll,               &R::StartStreamHeader},
    {S::StreamHeaderSeek,  Event::SeekDone,        Guard::None,       kFile,              &R::ReadStreamHeaderRegion},
    {S::StreamHeaderRead,  Event::ReadDone,        Guard::None,       kAll,               &R::StreamHeaderArrived},
    {S::IndexSeek,         Event::SeekDone,        Guard::None,       kFile,              &R::ReadIndexChunk},
    {S::IndexChunkRead,    Event::ReadDone,        Guard::None,       kFile|kResponse,    &R::IndexChunkArrived},
    {S::IndexRead,         Event::ReadDone,        Guard::None,       kAll,               &R::IndexArrived},
    {S::FirstFrameSeek,    Event::SeekDone,        Guard::None,       kResponse,          &R::AnswerStreamHeader},
    {S::Ready,             Event::GetPacket,       Guard::StreamZero, kAll,               &R::StartFrame},
    {S::FrameRead,         Event::ReadDone,        Guard::NotRepositioning, kAll,         &R::FrameArrived},
    {S::FrameRead,         Event::SeekDone,        Guard::Repositioning, kAll,            &R::FrameChunkReached},
    {S::Fragmenting,       Event::GetPacket,       Guard::BytesLeft,  kAll,               &R::NextFragment},
    {S::KeyFrameSeek,      Event::SeekDone,        Guard::None,       kResponse,          &R::AnswerSeek},
};
// clang-format on

bool R::GuardHolds(Guard guard, const EventArgs& args) const noexcept {
    switch (guard) {
        case Guard::None: return true;
        case Guard::StreamZero: return args.stream == 0;
        case Guard::BytesLeft: return bytesLeft > 0;
        case Guard::Repositioning: return repositioning;
        case Guard::NotRepositioning: return !repositioning;
    }
    return false;
}

bool R::ServicesHeld(UINT8 needs) const noexcept {
    return ((needs & kResponse) == 0 || formatResponse) && ((needs & kFile) == 0 || fileObject) &&
           ((needs & kFactory) == 0 || classFactory);
}

// The table's rows by event and state, worked out by the compiler. Each
// state and event has at most one row.
struct R::RowsByEventAndState {
    static constexpr std::size_t kStateCount = static_cast<std::size_t>(S::Fragmenting) + 1;
    static constexpr std::size_t kEventCount = static_cast<std::size_t>(Event::GetPacket) + 1;

    static constexpr UINT8 kNoRow = 0xFF;

    // Indices into kTransitions rather than pointers, so that the compiler
    // can test them in every build, the sanitized ones included.
    UINT8 row[kEventCount][kStateCount];
    bool oneRowEach;
};

constexpr R::RowsByEventAndState R::IndexTransitions() noexcept {
    RowsByEventAndState rows{};
    rows.oneRowEach = true;
    for (auto& states : rows.row) {
        for (UINT8& row : states) {
            row = RowsByEventAndState::kNoRow;
        }
    }
    constexpr std::size_t kRows = sizeof kTransitions / sizeof kTransitions[0];
    static_assert(kRows < RowsByEventAndState::kNoRow);
    for (std::size_t i = 0; i < kRows; ++i) {
        UINT8& row = rows.row[static_cast<std::size_t>(kTransitions[i].event)]
                             [static_cast<std::size_t>(kTransitions[i].state)];
        if (row != RowsByEventAndState::kNoRow) {
            rows.oneRowEach = false;
        }
        row = static_cast<UINT8>(i);
    }
    return rows;
}

// One event in one state: the row's guard, services and step are known to
// the compiler here, so each test is the one the row asks for and the step
// is a direct call. A state and event without a row is refused.
template <R::Event kEvent, std::size_t kState>
PN_RESULT R::Serve(const EventArgs& args) {
    constexpr UINT8 index = IndexTransitions().row[static_cast<std::size_t>(kEvent)][kState];
    if constexpr (index == RowsByEventAndState::kNoRow) {
        return rma::PNR_UNEXPECTED;
    } else {
        constexpr Transition row = kTransitions[index];
        if (!GuardHolds(row.guard, args) || !ServicesHeld(row.needs)) {
            return rma::PNR_UNEXPECTED;
        }
        passedOverFrame = false;
        if constexpr (kEvent == Event::InitDone || kEvent == Event::SeekDone || kEvent == Event::ReadDone) {
            completedSerial = callSerial;
        }
        (this->*(row.step))(args);
        return rma::PNR_OK;
    }
}

// An event goes to its state's Serve through a table of one entry per state.
template <R::Event kEvent, std::size_t... kStates>
PN_RESULT R::DispatchByState(const EventArgs& args, std::index_sequence<kStates...>) {
    static_assert(IndexTransitions().oneRowEach,
                  "two rows of the transition table serve the same state and event");
    using Serving = PN_RESULT (R::*)(const EventArgs&);
    static constexpr Serving kServing[] = {&R::Serve<kEvent, kStates>...};
    const auto stateIndex = static_cast<std::size_t>(state);
    if (stateIndex >= sizeof...(kStates)) {
        return rma::PNR_UNEXPECTED;
    }
    return (this->*kServing[stateIndex])(args);
}

template <R::Event kEvent>
PN_RESULT R::Dispatch(const EventArgs& args) {
    return DispatchByState<kEvent>(args, std::make_index_sequence<RowsByEventAndState::kStateCount>{});
}

PN_RESULT R::GetFileHeader() {
    return Dispatch<Event::GetFileHeader>({});
}

PN_RESULT R::GetStreamHeader(UINT16 stream) {
    return Dispatch<Event::GetStreamHeader>({.stream = stream});
}

PN_RESULT R::GetPacket(UINT16 stream) {
    return Dispatch<Event::GetPacket>({.stream = stream});
}

// A completion known not to be a displaced operation's: the state decides.
PN_RESULT R::TakeCompletion(FileCall call, const EventArgs& args) {
    switch (call) {
        case FileCall::Init: return Dispatch<Event::InitDone>(args);
        case FileCall::Seek: return Dispatch<Event::SeekDone>(args);
        case FileCall::Read: return Dispatch<Event::ReadDone>(args);
    }
    return rma::PNR_UNEXPECTED;
}

PN_RESULT R::InitDone(PN_RESULT status) {
    if (DisplacedCompletion()) {
        return rma::PNR_UNEXPECTED;
    }
    return TakeCompletion(FileCall::Init, {.status = status});
}

PN_RESULT R::SeekDone(PN_RESULT status) {
    if (DisplacedCompletion()) {
        return rma::PNR_UNEXPECTED;
    }
    return TakeCompletion(FileCall::Seek, {.status = status});
}

PN_RESULT R::ReadDone(PN_RESULT status, rma::IRMABuffer* buffer) {
    if (DisplacedCompletion()) {
        return rma::PNR_UNEXPECTED;
    }
    return TakeCompletion(FileCall::Read, {.status = status, .buffer = buffer});
}

// One body for both: the reader writes nothing and never waits for a close.
PN_RESULT R::CloseDone(PN_RESULT) {
    return rma::PNR_OK;
}
PN_RESULT R::WriteDone(PN_RESULT status) {
    return CloseDone(status);
}

}  // namespace zevr
