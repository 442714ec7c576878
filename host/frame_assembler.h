// The fragment checker for tests and fuzzers: keeps every fault as a value
// and hands out each completed frame as a copy of its own, so a whole
// playback can be compared after the fact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/fragment_checker.h"

namespace zevr::host {

struct AssembledFrame {
    std::uint32_t frameNumber = 0;
    std::uint32_t time = 0;
    bool uncompressed = false;
    std::uint16_t fragmentCount = 0;
    std::vector<std::uint8_t> bytes;
};

using ViolationReport = FragmentFault;

class FrameAssembler {
public:
    FrameAssembler() : checker_(faultHandler()) {}
    FrameAssembler(const FrameAssembler& other);
    FrameAssembler& operator=(const FrameAssembler& other);
    ~FrameAssembler() = default;

    // Takes the next packet's payload and time; returns the frame this
    // packet completed, if it completed one.
    std::optional<AssembledFrame> add(std::span<const std::uint8_t> payload, std::uint32_t time);
    // The end of the stream: a frame still incomplete is a violation.
    void finish() { checker_.finish(); }

    bool inFrame() const noexcept { return checker_.inFrame(); }
    std::size_t packets() const noexcept { return checker_.packets(); }
    std::size_t framesCompleted() const noexcept { return checker_.framesCompleted(); }
    const std::vector<ViolationReport>& violations() const noexcept { return violations_; }
    bool clean() const noexcept { return violations_.empty(); }
    // One line per violation, for failure messages.
    std::string describe() const;

private:
    // The checker reports into this object's list, so a copy reports into
    // its own.
    FragmentChecker::FaultHandler faultHandler() {
        return [this](const FragmentFault& fault) { violations_.push_back(fault); };
    }

    FragmentChecker checker_;
    std::vector<ViolationReport> violations_;
};

}  // namespace zevr::host
