/*
 * Rebuilds frames from fragments fed one packet at a time. Each packet is decoded, its header is
 * tested on its own, and then it either opens a frame or must continue the open one. The state
 * between calls is inFrame_ with the open frame's header values, the next number due and the bytes
 * so far. A broken rule goes to the fault handler and closes the frame, and finish() reports one
 * left open at the end.
 */
#include "fragment_checker.h"

namespace zevr::player {

// Expects packets_ to include the packet at fault already, hence the minus 1: the first packet is
// reported as 0. Faults are counted even without a handler.
void FragmentChecker::fault(Violation violation, std::string detail) {
    ++faults_;
    if (onFault_) {
        onFault_(FragmentFault{violation, packets_ - 1, std::move(detail)});
    }
}

std::optional<FrameView> FragmentChecker::add(std::span<const std::uint8_t> payload, std::uint32_t time) {
    ++packets_;
    const host::DecodedFragment decoded = host::decodeFragment(payload);
    if (!decoded.ok()) {
        fault(decoded.error == host::FragmentError::TooShort ? Violation::TooShort : Violation::TooLong,
              std::to_string(payload.size()) + " bytes");
        // With the frame closed, each later fragment of it is reported as lacking its fragment 0,
        // until a new fragment 0 arrives.
        inFrame_ = false;
        return std::nullopt;
    }
    const host::Fragment& fragment = decoded.fragment;

    // The tests don't stop at the first failure, so one packet can report several faults.
    bool malformed = false;
    if (fragment.marker != 1) {
        fault(Violation::BadMarker, "marker " + std::to_string(fragment.marker));
        malformed = true;
    }
    if (fragment.uncompressed > 1) {
        fault(Violation::BadUncompressedFlag, "flag " + std::to_string(fragment.uncompressed));
        malformed = true;
    }
    if (fragment.fragmentCount == 0) {
        fault(Violation::ZeroFragmentCount, "count 0");
        malformed = true;
    }
    if (fragment.frameBytes.empty()) {
        fault(Violation::NoFrameBytes, "no frame bytes");
        malformed = true;
    }
    if (malformed) {
        inFrame_ = false;
        return std::nullopt;
    }

    if (fragment.fragmentNumber == 0) {
        // The unfinished frame is reported and given up, but this fragment is still good and opens
        // the next one. The message needs the old values, so it comes before they are overwritten.
        if (inFrame_) {
            fault(Violation::NewFrameBeforeComplete, "frame " + std::to_string(frameNumber_) + " had " +
                                                         std::to_string(nextNumber_) + " of " +
                                                         std::to_string(fragmentCount_) + " fragments");
        }
        inFrame_ = true;
        frameNumber_ = fragment.frameNumber;
        time_ = time;
        uncompressed_ = fragment.uncompressed == 1;
        fragmentCount_ = fragment.fragmentCount;
        // Both the number due next and the count of fragments added: after fragments 0 and 1 it is
        // 2.
        nextNumber_ = 0;
        frame_.clear();
        // Exact to within one fragment, so the buffer does not grow twice.
        frame_.reserve(std::size_t{fragment.fragmentCount} * host::kMaxFragmentFrameBytes);
        return append(fragment);
    }
    if (!inFrame_) {
        fault(Violation::NumberOutOfOrder,
              "fragment " + std::to_string(fragment.fragmentNumber) + " without its frame's fragment 0");
        return std::nullopt;
    }
    if (!continues(fragment, time)) {
        inFrame_ = false;
        return std::nullopt;
    }
    return append(fragment);
}

// Reports every mismatch with the open frame, not just the first; the caller drops the frame on
// false.
bool FragmentChecker::continues(const host::Fragment& fragment, std::uint32_t time) {
    bool fits = true;
    if (fragment.fragmentNumber != nextNumber_) {
        fault(Violation::NumberOutOfOrder, "fragment " + std::to_string(fragment.fragmentNumber) + " where " +
                                               std::to_string(nextNumber_) + " was due");
        fits = false;
    }
    if (fragment.frameNumber != frameNumber_) {
        fault(Violation::FrameNumberChanged, "frame " + std::to_string(fragment.frameNumber) +
                                                 " within frame " + std::to_string(frameNumber_));
        fits = false;
    }
    if (time != time_) {
        fault(Violation::TimeChanged,
              "time " + std::to_string(time) + " within a frame at " + std::to_string(time_));
        fits = false;
    }
    if (fragment.fragmentCount != fragmentCount_) {
        fault(Violation::CountChanged, "count " + std::to_string(fragment.fragmentCount) +
                                           " within a frame of " + std::to_string(fragmentCount_));
        fits = false;
    }
    // Flags above 1 were refused earlier, so comparing as booleans loses nothing.
    if ((fragment.uncompressed == 1) != uncompressed_) {
        fault(Violation::UncompressedChanged,
              "flag " + std::to_string(fragment.uncompressed) + " within a frame");
        fits = false;
    }
    return fits;
}

std::optional<FrameView> FragmentChecker::append(const host::Fragment& fragment) {
    // In a frame of 3, fragment 2 is the last, as 2 + 1 == 3. A frame of 1 is complete with its
    // fragment 0.
    const bool last = fragment.fragmentNumber + 1u == fragmentCount_;
    // Only the last fragment may be short; any other must be filled to the maximum.
    if (!last && fragment.frameBytes.size() < host::kMaxFragmentFrameBytes) {
        fault(Violation::ShortInnerFragment,
              std::to_string(fragment.frameBytes.size()) + " frame bytes in fragment " +
                  std::to_string(fragment.fragmentNumber) + " of " + std::to_string(fragmentCount_));
        inFrame_ = false;
        return std::nullopt;
    }
    frame_.insert(frame_.end(), fragment.frameBytes.begin(), fragment.frameBytes.end());
    ++nextNumber_;
    if (!last) {
        return std::nullopt;
    }
    // Closed before returning, so a following fragment 0 is not taken for an interruption. The
    // view refers to frame_ rather than owning the bytes.
    inFrame_ = false;
    return FrameView{frameNumber_, time_, uncompressed_, fragmentCount_, frame_};
}

void FragmentChecker::finish() {
    if (inFrame_) {
        ++packets_;  // the fault points just past the last packet
        fault(Violation::IncompleteAtEnd, "frame " + std::to_string(frameNumber_) + " had " +
                                              std::to_string(nextNumber_) + " of " +
                                              std::to_string(fragmentCount_) + " fragments");
        // The extra count served only the fault's position; packets_ again holds the packets
        // really received.
        --packets_;
        inFrame_ = false;
    }
}

}  // namespace zevr::player
