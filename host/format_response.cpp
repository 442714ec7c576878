/*
 * Turns each answer of the component into an Event and passes it through record(), which stores it
 * and then calls the test's hook. The two header answers share one helper, and packet contents are
 * copied so that events outlive their packets. The query methods only read the stored events, in
 * the order they arrived.
 */
#include "host/format_response.h"

#include "host/packet.h"
#include "host/values.h"

namespace zevr::host {

const char* eventKindName(FormatResponse::EventKind kind) noexcept {
    switch (kind) {
        case FormatResponse::EventKind::InitDone: return "InitDone";
        case FormatResponse::EventKind::FileHeaderReady: return "FileHeaderReady";
        case FormatResponse::EventKind::StreamHeaderReady: return "StreamHeaderReady";
        case FormatResponse::EventKind::PacketReady: return "PacketReady";
        case FormatResponse::EventKind::SeekDone: return "SeekDone";
        case FormatResponse::EventKind::StreamDone: return "StreamDone";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

// An answer after the last release is noted by the ledger (alive()) and
// not recorded.
void FormatResponse::record(Event event) {
    if (!alive()) {
        return;
    }
    // Stored before the hook runs, so an answer that arrives from inside the hook lands behind
    // this one, and a hook that throws leaves the event recorded. The deque keeps the reference
    // given to the hook valid through such nested answers, though not through clear().
    events_.push_back(std::move(event));
    if (onAnswer) {
        onAnswer(events_.back());
    }
}

// The answer's allocation failed or the test's hook threw: the answer is
// refused (PNR_UNEXPECTED) and the recording goes on.
void FormatResponse::failed(const char*) noexcept {}

void FormatResponse::initDone(rma::PN_RESULT status) {
    Event event;
    event.kind = EventKind::InitDone;
    event.status = status;
    record(std::move(event));
}

void FormatResponse::seekDone(rma::PN_RESULT status) {
    Event event;
    event.kind = EventKind::SeekDone;
    event.status = status;
    record(std::move(event));
}

void FormatResponse::streamDone(rma::UINT16 stream) {
    Event event;
    event.kind = EventKind::StreamDone;
    event.stream = stream;
    record(std::move(event));
}

void FormatResponse::fileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* values) {
    header(EventKind::FileHeaderReady, status, values);
}

void FormatResponse::streamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* values) {
    header(EventKind::StreamHeaderReady, status, values);
}

void FormatResponse::header(EventKind kind, rma::PN_RESULT status, rma::IRMAValues* values) {
    Event event;
    event.kind = kind;
    event.status = status;
    // Null both for a null set and for one of another class; `header` still holds the latter.
    event.values = dynamic_cast<const Values*>(values);
    // record() discards the event once the response is released, so no reference is taken for it
    // then.
    if (alive()) {
        event.header = rma::RefPtr<rma::IRMAValues>::retain(values);
    }
    record(std::move(event));
}

void FormatResponse::packetReady(rma::PN_RESULT status, rma::IRMAPacket* packet) {
    Event event;
    event.kind = EventKind::PacketReady;
    event.status = status;
    // A null packet, or one of another class, is still recorded with its status; hasPacket stays
    // false and the packet fields keep their defaults.
    if (const auto* hostPacket = dynamic_cast<const Packet*>(packet)) {
        event.hasPacket = true;
        event.payload = hostPacket->payload();
        event.time = hostPacket->time();
        event.stream = hostPacket->stream();
        event.asmFlags = hostPacket->asmFlags();
        event.asmRule = hostPacket->asmRule();
    }
    record(std::move(event));
}

// Only the references go; the events stay, so they can be inspected after the release.
void FormatResponse::dropReferences() noexcept {
    for (auto& event : events_) {
        event.header.reset();
    }
}

std::size_t FormatResponse::count(EventKind kind) const noexcept {
    std::size_t n = 0;
    for (const auto& event : events_) {
        if (event.kind == kind) {
            ++n;
        }
    }
    return n;
}

// The pointers lead into events_ and end with clear(). PacketReady answers that brought no packet
// are included, so check hasPacket.
std::vector<const FormatResponse::Event*> FormatResponse::packets() const {
    std::vector<const Event*> result;
    for (const auto& event : events_) {
        if (event.kind == EventKind::PacketReady) {
            result.push_back(&event);
        }
    }
    return result;
}

// Searches from the newest event back; null when there is none of that kind.
const FormatResponse::Event* FormatResponse::last(EventKind kind) const noexcept {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
        if (it->kind == kind) {
            return &*it;
        }
    }
    return nullptr;
}

std::vector<FormatResponse::EventKind> FormatResponse::kinds() const {
    std::vector<EventKind> result;
    for (const auto& event : events_) {
        result.push_back(event.kind);
    }
    return result;
}

}  // namespace zevr::host
