// The host's format response: records every answer of the component in order
// and can make the next request from inside an answer.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "host/format_answers.h"
#include "host/host_object.h"
#include "rma/file_format.h"
#include "rma/ref_ptr.h"

namespace zevr::host {

class Values;

// The platform declarations give IRMAFormatResponse no identifier of its
// own, so it answers QueryInterface for IUnknown only. The answers come
// through the shared FormatResponder to this object's own recording.
class FormatResponse final : public FormatResponder<HostObject<rma::IRMAFormatResponse, rma::IID_IUnknown>>,
                             private FormatAnswers {
public:
    static constexpr Kind kKind = Kind::FormatResponse;

    enum class EventKind { InitDone, FileHeaderReady, StreamHeaderReady, PacketReady, SeekDone, StreamDone };

    struct Event {
        EventKind kind = EventKind::InitDone;
        rma::PN_RESULT status = rma::PNR_OK;
        // Headers: the host keeps its own reference on the set, given back
        // when the response is released; `values` stays readable after that
        // (null when the set is not a host Values).
        rma::RefPtr<rma::IRMAValues> header;
        const Values* values = nullptr;
        // Packets: copied out of the packet when it arrived.
        bool hasPacket = false;
        std::vector<rma::UINT8> payload;
        rma::UINT32 time = 0;
        rma::UINT16 stream = 0;  // also StreamDone's stream number
        rma::UINT8 asmFlags = 0;
        rma::UINT16 asmRule = 0;
    };

    FormatResponse() noexcept : FormatResponder(static_cast<FormatAnswers&>(*this)) {}

    // Called inside every answer, after it is recorded; may make the next
    // request of the component.
    std::function<void(const Event&)> onAnswer;

    // References to events stay valid while more are recorded.
    const std::deque<Event>& events() const noexcept { return events_; }
    std::size_t count(EventKind kind) const noexcept;
    std::vector<const Event*> packets() const;
    const Event* last(EventKind kind) const noexcept;
    std::vector<EventKind> kinds() const;
    void clear() noexcept { events_.clear(); }

private:
    void initDone(rma::PN_RESULT status) override;
    void packetReady(rma::PN_RESULT status, rma::IRMAPacket* packet) override;
    void seekDone(rma::PN_RESULT status) override;
    void fileHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override;
    void streamHeaderReady(rma::PN_RESULT status, rma::IRMAValues* header) override;
    void streamDone(rma::UINT16 stream) override;
    void failed(const char* what) noexcept override;

    void record(Event event);
    void header(EventKind kind, rma::PN_RESULT status, rma::IRMAValues* values);
    void dropReferences() noexcept override;

    std::deque<Event> events_;
};

const char* eventKindName(FormatResponse::EventKind kind) noexcept;

}  // namespace zevr::host
