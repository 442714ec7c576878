// Reassembles frames from the packets of stream 0, taken in delivery order,
// and checks each packet against the rules the renderer relies on. Every
// violation is reported as a value; nothing the packets hold can make it
// fail otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/fragment_reader.h"

namespace zevr::host {

struct AssembledFrame {
    std::uint32_t frameNumber = 0;
    std::uint32_t time = 0;
    bool uncompressed = false;
    std::uint16_t fragmentCount = 0;
    std::vector<std::uint8_t> bytes;
};

enum class Violation {
    TooShort,                // fewer than 10 bytes
    TooLong,                 // more than 500 bytes
    BadMarker,               // byte 0 is not 1
    BadUncompressedFlag,     // byte 1 is neither 0 nor 1
    ZeroFragmentCount,       // a count of 0
    NoFrameBytes,            // a fragment without frame bytes
    NumberOutOfOrder,        // not the fragment number expected next
    FrameNumberChanged,      // within one frame
    TimeChanged,             // within one frame
    CountChanged,            // within one frame
    UncompressedChanged,     // within one frame
    ShortInnerFragment,      // a fragment before the last with fewer than 490 frame bytes
    NewFrameBeforeComplete,  // fragment 0 of a frame while another is incomplete
    IncompleteAtEnd,         // finish() with a frame still incomplete
};

const char* violationName(Violation violation) noexcept;

struct ViolationReport {
    Violation violation;
    std::size_t packet;  // 0-based position of the packet in the sequence
    std::string detail;
};

class FrameAssembler {
public:
    // Takes the next packet's payload and time; returns the frame this
    // packet completed, if it completed one.
    std::optional<AssembledFrame> add(std::span<const std::uint8_t> payload, std::uint32_t time);
    // The end of the stream: a frame still incomplete is a violation.
    void finish();

    bool inFrame() const noexcept { return current_.has_value(); }
    std::size_t packets() const noexcept { return packets_; }
    std::size_t framesCompleted() const noexcept { return frames_; }
    const std::vector<ViolationReport>& violations() const noexcept { return violations_; }
    bool clean() const noexcept { return violations_.empty(); }
    // One line per violation, for failure messages.
    std::string describe() const;

private:
    struct Partial {
        AssembledFrame frame;
        std::uint16_t nextNumber = 0;
        std::size_t lastFragmentBytes = 0;
    };

    void report(Violation violation, std::string detail);
    std::optional<AssembledFrame> startFrame(const Fragment& fragment, std::uint32_t time);
    std::optional<AssembledFrame> continueFrame(const Fragment& fragment, std::uint32_t time);
    std::optional<AssembledFrame> append(const Fragment& fragment);

    std::optional<Partial> current_;
    std::size_t packets_ = 0;
    std::size_t frames_ = 0;
    std::vector<ViolationReport> violations_;
};

}  // namespace zevr::host
