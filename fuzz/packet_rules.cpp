/*
 * Judges one PacketReady event at a time. The event's own fields are tested first, and only a
 * packet that passes them reaches the frame assembler, whose list of violations grows when a
 * fragment breaks a rule. A frame completed by the packet goes to onFrame.
 */
#include "fuzz/packet_rules.h"

#include "host/fragment_checker.h"
#include "rma/result.h"

namespace zevr::fuzz {

std::string PacketRules::take(const host::FormatResponse::Event& event) {
    ++packets_;
    if (event.status != rma::PNR_OK) {
        return "PacketReady with status " + std::to_string(event.status);
    }
    if (!event.hasPacket) {
        return "PacketReady without a packet";
    }
    if (event.stream != 0 || event.asmFlags != 1 || event.asmRule != 0) {
        return "packet for stream " + std::to_string(event.stream) + ", ASM flags " +
               std::to_string(event.asmFlags) + ", rule " + std::to_string(event.asmRule);
    }
    // The payload's size and every fragment rule: the one fragment checker.
    const std::size_t before = assembler_.violations().size();
    std::optional<host::AssembledFrame> frame = assembler_.add(event.payload, event.time);
    // The list outlives the call and is emptied only by restart(), so growth during this add() is
    // what counts against this packet.
    if (assembler_.violations().size() != before) {
        const auto& violation = assembler_.violations().back();
        return std::string("fragment rule broken: ") + host::violationName(violation.violation) + " " +
               violation.detail;
    }
    if (frame) {
        ++frames_;
        if (onFrame) {
            onFrame(*frame);
        }
    }
    return {};
}

}  // namespace zevr::fuzz
