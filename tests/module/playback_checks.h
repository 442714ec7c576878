// Helpers for the packet, seek and failure tests: fixtures by frame length,
// the bytes a frame travels with, reassembly of delivered packets, and
// views of the file object's calls and of the ledger.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "component_fixture.h"
#include "host/fragment_reader.h"
#include "host/frame_assembler.h"
#include "zevr/writer/recording_builder.h"

namespace zevr::test {

using FileOp = host::MemoryFileObject::Op;
using FileCall = host::MemoryFileObject::Call;
using FileFault = host::MemoryFileObject::Fault;
using FaultAction = host::MemoryFileObject::FaultAction;
using Event = FormatResponse::Event;

inline constexpr rma::UINT32 kPeriod66 = 66;  // 66666 µs per frame, truncated

// One frame of generated content per length, key frames as `keyInterval`
// gives them (0: frame 0 only).
inline writer::RecordingPlan recordingWithLengths(const std::vector<std::uint32_t>& lengths,
                                                  std::size_t keyInterval = 0) {
    writer::RecordingPlan plan;
    plan.frames = writer::makeFrames(lengths.size(), 0, keyInterval);
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        plan.frames[k].length = lengths[k];
    }
    return plan;
}

inline writer::FramePlan frameOfLength(std::uint32_t length, bool keyFrame = false) {
    writer::FramePlan frame;
    frame.length = length;
    frame.keyFrame = keyFrame;
    return frame;
}

// The bytes frame k travels with: its data and, for an odd length, the pad
// byte that the writer put behind it.
inline std::vector<std::uint8_t> travellingBytes(const writer::RecordingPlan& plan, std::size_t k) {
    std::vector<std::uint8_t> bytes = writer::frameData(plan.frames[k], k);
    if (bytes.size() % 2 != 0) {
        bytes.push_back(0);
    }
    return bytes;
}

inline host::Fragment fragmentOf(const Event& packet) {
    return host::decodeFragment(packet.payload).fragment;
}

struct Reassembly {
    std::vector<host::AssembledFrame> frames;
    std::string violations;  // empty when every packet kept the renderer's rules
};

inline Reassembly reassemble(const std::vector<const Event*>& packets) {
    host::FrameAssembler assembler;
    Reassembly result;
    for (const Event* packet : packets) {
        if (auto frame = assembler.add(packet->payload, packet->time)) {
            result.frames.push_back(std::move(*frame));
        }
    }
    assembler.finish();
    result.violations = assembler.describe();
    return result;
}

// The PacketReady events from position `from` on.
inline std::vector<const Event*> packetsFrom(const std::deque<Event>& events, std::size_t from = 0) {
    std::vector<const Event*> packets;
    for (std::size_t i = from; i < events.size(); ++i) {
        if (events[i].kind == EventKind::PacketReady) {
            packets.push_back(&events[i]);
        }
    }
    return packets;
}

inline std::vector<EventKind> kindsFrom(const std::deque<Event>& events, std::size_t from) {
    std::vector<EventKind> kinds;
    for (std::size_t i = from; i < events.size(); ++i) {
        kinds.push_back(events[i].kind);
    }
    return kinds;
}

// The byte counts of the file object's Read calls, from call `from` on.
inline std::vector<rma::UINT32> readCounts(const host::MemoryFileObject& file, std::size_t from = 0) {
    std::vector<rma::UINT32> counts;
    const auto& calls = file.calls();
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i].op == FileOp::Read) {
            counts.push_back(calls[i].argument);
        }
    }
    return counts;
}

inline std::vector<FileCall> callsFrom(const host::MemoryFileObject& file, std::size_t from) {
    const auto& calls = file.calls();
    return {calls.begin() + static_cast<std::ptrdiff_t>(std::min(from, calls.size())), calls.end()};
}

inline FileCall readCall(rma::UINT32 count) {
    return {FileOp::Read, count, false};
}
inline FileCall seekCall(rma::UINT32 offset) {
    return {FileOp::Seek, offset, false};
}

// The n-th call of `op` (1-based) meets `action`.
inline FileFault fileFault(FileOp op, unsigned nth, FaultAction action,
                           rma::PN_RESULT status = rma::PNR_INVALID_FILE, rma::UINT32 limit = 0) {
    FileFault fault;
    fault.op = op;
    fault.nth = nth;
    fault.action = action;
    fault.status = status;
    fault.limit = limit;
    return fault;
}

inline std::size_t liveObjects(const host::Ledger& ledger, host::Kind kind, host::Origin origin) {
    const auto live = ledger.live();
    return static_cast<std::size_t>(std::count_if(live.begin(), live.end(), [&](const auto& info) {
        return info.kind == kind && info.origin == origin;
    }));
}

// The count of the object with that label, or nothing when there is none.
inline std::optional<rma::UINT32> countOf(const host::Ledger& ledger, const std::string& label) {
    for (const auto& info : ledger.all()) {
        if (info.label == label) {
            return info.count;
        }
    }
    return std::nullopt;
}

// The label the file object gives the buffer of its n-th read (1-based).
inline std::string readBufferLabel(std::size_t n) {
    return "read " + std::to_string(n);
}

// Calls of the class factory for one kind, failed ones included.
inline unsigned factoryCallsFor(const host::ClassFactory& factory, host::Kind kind) {
    const auto& calls = factory.calls();
    return static_cast<unsigned>(
        std::count_if(calls.begin(), calls.end(), [&](const auto& call) { return call.kind == kind; }));
}

// What a refused request must leave as it was.
struct ReaderView {
    ReaderState state;
    rma::UINT32 packetTime;
    rma::UINT32 frameNumber;
    bool holdsFrame;
    bool holdsIndex;
    bool operator==(const ReaderView&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ReaderView& view) {
        return out << "{state " << static_cast<unsigned>(view.state) << ", packetTime " << view.packetTime
                   << ", frameNumber " << view.frameNumber << ", holdsFrame " << view.holdsFrame
                   << ", holdsIndex " << view.holdsIndex << "}";
    }
};

inline ReaderView viewOf(ComponentUnderTest& c) {
    return {c.component->readerState(), c.component->currentPacketTime(), c.component->currentFrameNumber(),
            c.holdsFrame(), c.holdsIndex()};
}

}  // namespace zevr::test
