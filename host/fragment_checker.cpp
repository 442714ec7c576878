/*
 * Checks packets that the inline fast paths of the header did not take, and keeps the state those
 * paths compare against. A frame opens in startFrame(), grows through take() and closes in
 * complete(); a fault inside it clears inFrame_, after which only a fragment 0 can open the next.
 * Faults are counted and passed to the handler, never thrown by the checker's own rules.
 */
#include "host/fragment_checker.h"

#include "decoders/byte_order.h"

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

// Callers count the packet first, so packets_ - 1 is its 0-based position. The fault is counted
// even without a handler.
void FragmentChecker::fault(Violation violation, std::string detail) {
    ++faults_;
    if (onFault_) {
        onFault_(FragmentFault{violation, packets_ - 1, std::move(detail)});
    }
}

// Written into both callers: once a frame.
inline void FragmentChecker::startFrame(std::uint32_t frameNumber, bool uncompressed, std::uint16_t count,
                                        std::uint32_t time) {
    inFrame_ = true;
    frameNumber_ = frameNumber;
    time_ = time;
    uncompressed_ = uncompressed;
    fragmentCount_ = count;
    nextNumber_ = 0;
    frameSize_ = 0;
    // Builds the header that fragments are compared with, low byte first: a count of 300 becomes
    // 44, 1. Bytes 4 and 5 hold the fragment number, 0 here; take() moves them on with
    // nextNumber_, and the two must stay in step.
    expected_[0] = 1;
    expected_[1] = uncompressed ? 1 : 0;
    expected_[2] = static_cast<std::uint8_t>(count);
    expected_[3] = static_cast<std::uint8_t>(count >> 8);
    expected_[6] = static_cast<std::uint8_t>(frameNumber);
    expected_[7] = static_cast<std::uint8_t>(frameNumber >> 8);
    expected_[8] = static_cast<std::uint8_t>(frameNumber >> 16);
    expected_[9] = static_cast<std::uint8_t>(frameNumber >> 24);
    expected_[4] = 0;
    expected_[5] = 0;
    // Room for the whole frame at its start: no fragment of it grows the
    // buffer, and no frame does once the largest has been seen.
    if (framesWanted_) {
        // A count of 3 makes room for 3 * 490 = 1470 bytes, even if the last fragment turns out
        // shorter; frameSize_ holds the real length.
        reserveFrame(std::size_t{count} * kFragmentPayloadMax);
    }
}

const FrameView* FragmentChecker::addOther(std::span<const std::uint8_t> payload, std::uint32_t time) {
    ++packets_;
    const std::size_t size = payload.size();
    // Only outside a frame: a fragment 0 that arrives inside one has to be reported by
    // addChecked() first.
    if (!inFrame_ && size > kFragmentHeaderSize && size <= kMaxPacketSize) {
        const std::size_t n = size - kFragmentHeaderSize;
        const std::uint8_t* bytes = payload.data();
        // Inside the header, whose ten bytes are there.
        const std::uint16_t count = *readU16(payload, 2);
        // A failed test here reports nothing. Apart from the packet count no state has changed
        // yet, so addChecked() can judge the same packet from the start and name the fault.
        if (bytes[0] == 1 && bytes[1] <= 1 && count != 0 && *readU16(payload, 4) == 0 &&
            (count == 1 || n == kFragmentPayloadMax)) {
            startFrame(*readU32(payload, 6), bytes[1] == 1, count, time);
            take(bytes + kFragmentHeaderSize, n);
            return count == 1 ? complete() : nullptr;
        }
    }
    return addChecked(decodeFragment(payload), size, time);
}

const FrameView* FragmentChecker::addChecked(const DecodedFragment& decoded, std::size_t payloadSize,
                                             std::uint32_t time) {
    // The size alone condemns the packet, so its header is not consulted and any open frame is
    // dropped.
    if (!decoded.ok()) {
        fault(decoded.error == FragmentError::TooShort ? Violation::TooShort : Violation::TooLong,
              std::to_string(payloadSize) + " bytes");
        inFrame_ = false;
        return nullptr;
    }
    const Fragment& fragment = decoded.fragment;

    // Every test is made for every fragment; the faults are told apart only
    // when one fails.
    if (fragment.marker != 1 || fragment.uncompressed > 1 || fragment.fragmentCount == 0 ||
        fragment.frameBytes.empty()) {
        reportMalformed(fragment);
        inFrame_ = false;
        return nullptr;
    }

    if (fragment.fragmentNumber == 0) {
        // The old frame is given up but the new one starts all the same. A repeated fragment 0 is
        // treated this way too: it is reported, and the frame begins again from it.
        if (inFrame_) {
            fault(Violation::NewFrameBeforeComplete, "frame " + std::to_string(frameNumber_) + " had " +
                                                         std::to_string(nextNumber_) + " of " +
                                                         std::to_string(fragmentCount_) + " fragments");
        }
        startFrame(fragment.frameNumber, fragment.uncompressed == 1, fragment.fragmentCount, time);
        return append(fragment);
    }
    // After a frame is dropped, each well-formed later fragment of it ends here. If a frame of 4
    // breaks at fragment 1, fragments 2 and 3 add one fault each.
    if (!inFrame_) {
        fault(Violation::NumberOutOfOrder,
              "fragment " + std::to_string(fragment.fragmentNumber) + " without its frame's fragment 0");
        return nullptr;
    }
    if (fragment.fragmentNumber != nextNumber_ || fragment.frameNumber != frameNumber_ || time != time_ ||
        fragment.fragmentCount != fragmentCount_ || (fragment.uncompressed == 1) != uncompressed_) {
        reportBreak(fragment, time);
        inFrame_ = false;
        return nullptr;
    }
    return append(fragment);
}

// The tests are independent, so one packet can yield several faults, and faults() may exceed the
// number of bad packets.
void FragmentChecker::reportMalformed(const Fragment& fragment) {
    if (fragment.marker != 1) {
        fault(Violation::BadMarker, "marker " + std::to_string(fragment.marker));
    }
    if (fragment.uncompressed > 1) {
        fault(Violation::BadUncompressedFlag, "flag " + std::to_string(fragment.uncompressed));
    }
    if (fragment.fragmentCount == 0) {
        fault(Violation::ZeroFragmentCount, "count 0");
    }
    if (fragment.frameBytes.empty()) {
        fault(Violation::NoFrameBytes, "no frame bytes");
    }
}

// Compares with the frame's state, so it has to run before another frame is started. Like
// reportMalformed(), it names every mismatch rather than the first.
void FragmentChecker::reportBreak(const Fragment& fragment, std::uint32_t time) {
    if (fragment.fragmentNumber != nextNumber_) {
        fault(Violation::NumberOutOfOrder, "fragment " + std::to_string(fragment.fragmentNumber) + " where " +
                                               std::to_string(nextNumber_) + " was due");
    }
    if (fragment.frameNumber != frameNumber_) {
        fault(Violation::FrameNumberChanged, "frame " + std::to_string(fragment.frameNumber) +
                                                 " within frame " + std::to_string(frameNumber_));
    }
    if (time != time_) {
        fault(Violation::TimeChanged,
              "time " + std::to_string(time) + " within a frame at " + std::to_string(time_));
    }
    if (fragment.fragmentCount != fragmentCount_) {
        fault(Violation::CountChanged, "count " + std::to_string(fragment.fragmentCount) +
                                           " within a frame of " + std::to_string(fragmentCount_));
    }
    if ((fragment.uncompressed == 1) != uncompressed_) {
        fault(Violation::UncompressedChanged,
              "flag " + std::to_string(fragment.uncompressed) + " within a frame");
    }
}

const FrameView* FragmentChecker::append(const Fragment& fragment) {
    // With a count of 3, fragment 2 is the last. The number equals nextNumber_ here, which stays
    // below the count while a frame is open, so the last fragment cannot be overshot.
    const bool last = fragment.fragmentNumber + 1u == fragmentCount_;
    const std::size_t n = fragment.frameBytes.size();
    // Only the last fragment may be short; a short one earlier drops the frame before any of its
    // bytes are taken.
    if (!last && n < kFragmentPayloadMax) {
        fault(Violation::ShortInnerFragment, std::to_string(n) + " frame bytes in fragment " +
                                                 std::to_string(fragment.fragmentNumber) + " of " +
                                                 std::to_string(fragmentCount_));
        inFrame_ = false;
        return nullptr;
    }
    take(fragment.frameBytes.data(), n);
    if (!last) {
        return nullptr;
    }
    return complete();
}

// Grows the storage, keeping the bytes of the frame so far; never shrinks it.
void FragmentChecker::reserveFrame(std::size_t bytes) {
    // Uses resize rather than reserve because take() copies straight into existing elements and
    // measures the room by size().
    if (bytes > frame_.size()) {
        frame_.resize(bytes);
    }
}

void FragmentChecker::finish() {
    if (inFrame_) {
        // fault() subtracts one, so after 5 packets, at positions 0 to 4, the fault is placed at
        // 5. The count is put back afterwards, as no packet was read.
        ++packets_;  // the fault points just past the last packet
        fault(Violation::IncompleteAtEnd, "frame " + std::to_string(frameNumber_) + " had " +
                                              std::to_string(nextNumber_) + " of " +
                                              std::to_string(fragmentCount_) + " fragments");
        --packets_;
        // Makes a second finish() report nothing.
        inFrame_ = false;
    }
}

}  // namespace zevr::host
