// Checks every packet of stream 0 as it arrives: the packet's own fields, a
// payload of at most 500 bytes with a well-formed fragment header, and the
// fragments of each frame in order with one frame number and one time.
// Delivery may break off a frame where the stream ends, a seek is taken or
// the file is opened or closed again; the host says so with restart().
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/format_response.h"
#include "host/frame_assembler.h"

namespace zevr::fuzz {

class PacketRules {
public:
    // Called with every frame completed, for checks of its content.
    std::function<void(const host::AssembledFrame&)> onFrame;

    // Empty when the packet keeps every rule, otherwise what it breaks.
    std::string take(const host::FormatResponse::Event& event);
    void restart() { assembler_ = host::FrameAssembler(); }

    std::size_t packets() const noexcept { return packets_; }
    std::size_t frames() const noexcept { return frames_; }

private:
    host::FrameAssembler assembler_;
    std::size_t packets_ = 0;
    std::size_t frames_ = 0;
};

}  // namespace zevr::fuzz
