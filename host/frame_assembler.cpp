#include "host/frame_assembler.h"

#include <sstream>

namespace zevr::host {

FrameAssembler::FrameAssembler(const FrameAssembler& other)
    : checker_(other.checker_), violations_(other.violations_) {
    checker_.setFaultHandler(faultHandler());
}

FrameAssembler& FrameAssembler::operator=(const FrameAssembler& other) {
    if (this != &other) {
        checker_ = other.checker_;
        violations_ = other.violations_;
        checker_.setFaultHandler(faultHandler());
    }
    return *this;
}

std::optional<AssembledFrame> FrameAssembler::add(std::span<const std::uint8_t> payload, std::uint32_t time) {
    const FrameView* frame = checker_.add(payload, time);
    if (frame == nullptr) {
        return std::nullopt;
    }
    return AssembledFrame{frame->frameNumber, frame->time, frame->uncompressed, frame->fragmentCount,
                          std::vector<std::uint8_t>(frame->bytes.begin(), frame->bytes.end())};
}

std::string FrameAssembler::describe() const {
    std::ostringstream out;
    for (const auto& v : violations_) {
        out << "packet " << v.packet << ": " << violationName(v.violation);
        if (!v.detail.empty()) {
            out << " (" << v.detail << ')';
        }
        out << '\n';
    }
    return out.str();
}

}  // namespace zevr::host
