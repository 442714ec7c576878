#include "host/format_response.h"

#include <exception>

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
    return "?";
}

rma::PN_RESULT FormatResponse::record(Event event) noexcept {
    if (!alive()) {
        return rma::PNR_UNEXPECTED;
    }
    try {
        events_.push_back(std::move(event));
    } catch (const std::exception&) {
        return rma::PNR_OUTOFMEMORY;
    }
    if (onAnswer) {
        try {
            onAnswer(events_.back());
        } catch (...) {
            // A test hook that throws must not unwind through the component.
        }
    }
    return rma::PNR_OK;
}

rma::PN_RESULT FormatResponse::InitDone(rma::PN_RESULT status) {
    Event event;
    event.kind = EventKind::InitDone;
    event.status = status;
    return record(std::move(event));
}

rma::PN_RESULT FormatResponse::SeekDone(rma::PN_RESULT status) {
    Event event;
    event.kind = EventKind::SeekDone;
    event.status = status;
    return record(std::move(event));
}

rma::PN_RESULT FormatResponse::StreamDone(rma::UINT16 stream) {
    Event event;
    event.kind = EventKind::StreamDone;
    event.stream = stream;
    return record(std::move(event));
}

rma::PN_RESULT FormatResponse::FileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* values) {
    return header(EventKind::FileHeaderReady, status, values);
}

rma::PN_RESULT FormatResponse::StreamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* values) {
    return header(EventKind::StreamHeaderReady, status, values);
}

rma::PN_RESULT FormatResponse::header(EventKind kind, rma::PN_RESULT status,
                                      rma::IRMAValues* values) noexcept {
    Event event;
    event.kind = kind;
    event.status = status;
    event.values = dynamic_cast<const Values*>(values);
    if (alive()) {
        event.header = rma::RefPtr<rma::IRMAValues>::retain(values);
    }
    return record(std::move(event));
}

rma::PN_RESULT FormatResponse::PacketReady(rma::PN_RESULT status, rma::IRMAPacket* packet) {
    Event event;
    event.kind = EventKind::PacketReady;
    event.status = status;
    try {
        if (const auto* hostPacket = dynamic_cast<const Packet*>(packet)) {
            event.hasPacket = true;
            event.payload = hostPacket->payload();
            event.time = hostPacket->time();
            event.stream = hostPacket->stream();
            event.asmFlags = hostPacket->asmFlags();
            event.asmRule = hostPacket->asmRule();
        }
    } catch (const std::exception&) {
        return rma::PNR_OUTOFMEMORY;
    }
    return record(std::move(event));
}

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

std::vector<const FormatResponse::Event*> FormatResponse::packets() const {
    std::vector<const Event*> result;
    for (const auto& event : events_) {
        if (event.kind == EventKind::PacketReady) {
            result.push_back(&event);
        }
    }
    return result;
}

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
