#include "host/frame_assembler.h"

#include <exception>
#include <sstream>

namespace zevr::host {

const char* violationName(Violation violation) noexcept {
    switch (violation) {
        case Violation::TooShort: return "TooShort";
        case Violation::TooLong: return "TooLong";
        case Violation::BadMarker: return "BadMarker";
        case Violation::BadUncompressedFlag: return "BadUncompressedFlag";
        case Violation::ZeroFragmentCount: return "ZeroFragmentCount";
        case Violation::NoFrameBytes: return "NoFrameBytes";
        case Violation::NumberOutOfOrder: return "NumberOutOfOrder";
        case Violation::FrameNumberChanged: return "FrameNumberChanged";
        case Violation::TimeChanged: return "TimeChanged";
        case Violation::CountChanged: return "CountChanged";
        case Violation::UncompressedChanged: return "UncompressedChanged";
        case Violation::ShortInnerFragment: return "ShortInnerFragment";
        case Violation::NewFrameBeforeComplete: return "NewFrameBeforeComplete";
        case Violation::IncompleteAtEnd: return "IncompleteAtEnd";
    }
    return "?";
}

void FrameAssembler::report(Violation violation, std::string detail) {
    violations_.push_back({violation, packets_ - 1, std::move(detail)});
}

std::optional<AssembledFrame> FrameAssembler::add(std::span<const std::uint8_t> payload, std::uint32_t time) {
    ++packets_;
    DecodedFragment decoded = decodeFragment(payload);
    if (!decoded.ok()) {
        report(decoded.error == FragmentError::TooShort ? Violation::TooShort : Violation::TooLong,
               std::to_string(payload.size()) + " bytes");
        current_.reset();
        return std::nullopt;
    }
    const Fragment& fragment = decoded.fragment;

    bool malformed = false;
    if (fragment.marker != 1) {
        report(Violation::BadMarker, "marker " + std::to_string(fragment.marker));
        malformed = true;
    }
    if (fragment.uncompressed > 1) {
        report(Violation::BadUncompressedFlag, "flag " + std::to_string(fragment.uncompressed));
        malformed = true;
    }
    if (fragment.fragmentCount == 0) {
        report(Violation::ZeroFragmentCount, "");
        malformed = true;
    }
    if (fragment.frameBytes.empty()) {
        report(Violation::NoFrameBytes, "");
        malformed = true;
    }
    if (malformed) {
        current_.reset();
        return std::nullopt;
    }
    if (fragment.fragmentNumber == 0) {
        if (current_) {
            report(Violation::NewFrameBeforeComplete,
                   "frame " + std::to_string(current_->frame.frameNumber) + " had " +
                       std::to_string(current_->nextNumber) + " of " +
                       std::to_string(current_->frame.fragmentCount) + " fragments");
        }
        return startFrame(fragment, time);
    }
    if (!current_) {
        report(Violation::NumberOutOfOrder,
               "fragment " + std::to_string(fragment.fragmentNumber) + " without its frame's fragment 0");
        return std::nullopt;
    }
    return continueFrame(fragment, time);
}

std::optional<AssembledFrame> FrameAssembler::startFrame(const Fragment& fragment, std::uint32_t time) {
    Partial partial;
    partial.frame.frameNumber = fragment.frameNumber;
    partial.frame.time = time;
    partial.frame.uncompressed = fragment.uncompressed == 1;
    partial.frame.fragmentCount = fragment.fragmentCount;
    current_ = std::move(partial);
    return append(fragment);
}

std::optional<AssembledFrame> FrameAssembler::continueFrame(const Fragment& fragment, std::uint32_t time) {
    const AssembledFrame& frame = current_->frame;
    bool broken = false;
    if (fragment.fragmentNumber != current_->nextNumber) {
        report(Violation::NumberOutOfOrder, "fragment " + std::to_string(fragment.fragmentNumber) +
                                                " where " + std::to_string(current_->nextNumber) +
                                                " was due");
        broken = true;
    }
    if (fragment.frameNumber != frame.frameNumber) {
        report(Violation::FrameNumberChanged, "frame " + std::to_string(fragment.frameNumber) +
                                                  " within frame " + std::to_string(frame.frameNumber));
        broken = true;
    }
    if (time != frame.time) {
        report(Violation::TimeChanged,
               "time " + std::to_string(time) + " within a frame at " + std::to_string(frame.time));
        broken = true;
    }
    if (fragment.fragmentCount != frame.fragmentCount) {
        report(Violation::CountChanged, "count " + std::to_string(fragment.fragmentCount) +
                                            " within a frame of " + std::to_string(frame.fragmentCount));
        broken = true;
    }
    if ((fragment.uncompressed == 1) != frame.uncompressed) {
        report(Violation::UncompressedChanged, "");
        broken = true;
    }
    if (broken) {
        current_.reset();
        return std::nullopt;
    }
    return append(fragment);
}

std::optional<AssembledFrame> FrameAssembler::append(const Fragment& fragment) {
    Partial& partial = *current_;
    bool last = fragment.fragmentNumber + 1u == partial.frame.fragmentCount;
    if (!last && fragment.frameBytes.size() < kMaxFragmentFrameBytes) {
        report(Violation::ShortInnerFragment, std::to_string(fragment.frameBytes.size()) +
                                                  " frame bytes in fragment " +
                                                  std::to_string(fragment.fragmentNumber) + " of " +
                                                  std::to_string(partial.frame.fragmentCount));
        current_.reset();
        return std::nullopt;
    }
    partial.frame.bytes.insert(partial.frame.bytes.end(), fragment.frameBytes.begin(),
                               fragment.frameBytes.end());
    ++partial.nextNumber;
    if (!last) {
        return std::nullopt;
    }
    AssembledFrame frame = std::move(partial.frame);
    current_.reset();
    ++frames_;
    return frame;
}

void FrameAssembler::finish() {
    if (current_) {
        ++packets_;  // the report points just past the last packet
        report(Violation::IncompleteAtEnd, "frame " + std::to_string(current_->frame.frameNumber) + " had " +
                                               std::to_string(current_->nextNumber) + " of " +
                                               std::to_string(current_->frame.fragmentCount) + " fragments");
        --packets_;
        current_.reset();
    }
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
