// Reads the packets of stream 0 back as the renderer does: checks every
// fragment header against the renderer's rules and, when frames are wanted,
// reassembles them into one reused frame buffer. A fragment that breaks a
// rule is reported to the fault handler and drops the frame it belongs to;
// nothing in the packets can make the checker fail otherwise.
//
// The one implementation of those rules: the tests, zevr-play, the
// benchmarks and the fuzzers all check packets through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/fragment_reader.h"

namespace zevr::host {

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

struct FragmentFault {
    Violation violation;
    std::size_t packet;  // 0-based position of the packet in the stream
    std::string detail;
};

// A frame whose fragments all kept the rules. `bytes` holds its `size` bytes
// when frames are wanted and is empty otherwise; it stays valid until the
// next add().
struct FrameView {
    std::uint32_t frameNumber = 0;
    std::uint32_t time = 0;
    bool uncompressed = false;
    std::uint16_t fragmentCount = 0;
    std::size_t size = 0;
    std::span<const std::uint8_t> bytes;
};

class FragmentChecker {
public:
    using FaultHandler = std::function<void(const FragmentFault&)>;

    // With `wantFrames` false every header and size is checked all the same,
    // but no frame byte is copied.
    explicit FragmentChecker(FaultHandler onFault = {}, bool wantFrames = true)
        : onFault_(std::move(onFault)), framesWanted_(wantFrames) {}

    // Takes the next packet's payload and time; returns the frame that this
    // packet completed, or nullptr when it completed none. Written into the
    // caller: a fragment that continues the frame being reassembled, as all
    // but the first of a frame do, is checked by comparing its whole header
    // with the one it must carry. Out of line, a frame's first fragment,
    // where none is being reassembled, is tested field by field in place;
    // every other goes through the tests one by one.
    [[gnu::always_inline]] const FrameView* add(std::span<const std::uint8_t> payload, std::uint32_t time) {
        const std::size_t size = payload.size();
        if (inFrame_ && size > kFragmentHeaderSize && size <= kMaxPacketSize) {
            const std::size_t n = size - kFragmentHeaderSize;
            const std::uint8_t* bytes = payload.data();
            const bool last = nextNumber_ + 1u == fragmentCount_;
            if (time == time_ && (last || n == kFragmentPayloadMax) &&
                std::memcmp(bytes, expected_, sizeof expected_) == 0) {
                ++packets_;
                take(bytes + kFragmentHeaderSize, n);
                return last ? complete() : nullptr;
            }
        }
        return addOther(payload, time);
    }
    // add() for a fragment that continues the frame being checked and does
    // not end it, as all but the first and last of a frame do, when frames
    // are not wanted: true, with the fragment taken, when it is one; false,
    // with nothing changed, for any other, which then goes to add().
    [[gnu::always_inline]] bool addInner(std::span<const std::uint8_t> payload, std::uint32_t time) {
        const std::size_t size = payload.size();
        if (!framesWanted_ && inFrame_ && size == kMaxPacketSize && time == time_ &&
            nextNumber_ + 1u != fragmentCount_ && sameHeader(payload.data())) {
            ++packets_;
            take(payload.data() + kFragmentHeaderSize, kFragmentPayloadMax);
            return true;
        }
        return false;
    }
    // The same for a payload of `payloadSize` bytes that the caller has
    // decoded already; it takes every test one by one.
    const FrameView* add(const DecodedFragment& decoded, std::size_t payloadSize, std::uint32_t time) {
        ++packets_;
        return addChecked(decoded, payloadSize, time);
    }
    // The end of the stream: a frame still incomplete is a fault.
    void finish();
    // A seek, or the file opened again: what came before is abandoned
    // without a fault.
    void restart() noexcept { inFrame_ = false; }

    void setFaultHandler(FaultHandler onFault) { onFault_ = std::move(onFault); }

    bool framesWanted() const noexcept { return framesWanted_; }
    bool inFrame() const noexcept { return inFrame_; }
    std::size_t packets() const noexcept { return packets_; }
    std::size_t faults() const noexcept { return faults_; }
    std::size_t framesCompleted() const noexcept { return frames_; }

private:
    // add() for any fragment but one that continues the frame being
    // reassembled.
    [[gnu::noinline]] const FrameView* addOther(std::span<const std::uint8_t> payload, std::uint32_t time);
    // add() for a packet already counted, taking every test one by one.
    const FrameView* addChecked(const DecodedFragment& decoded, std::size_t payloadSize, std::uint32_t time);
    // A new frame from its fragment 0, with room for all of it when frames
    // are wanted; nothing of it added yet.
    void startFrame(std::uint32_t frameNumber, bool uncompressed, std::uint16_t count, std::uint32_t time);
    // Adds a fragment's `n` frame bytes that kept every rule.
    void take(const std::uint8_t* frameBytes, std::size_t n) {
        if (framesWanted_) {
            if (n > frame_.size() - frameSize_) {
                reserveFrame(frameSize_ + n);
            }
            std::memcpy(frame_.data() + frameSize_, frameBytes, n);
        }
        frameSize_ += n;
        ++nextNumber_;
        expected_[4] = static_cast<std::uint8_t>(nextNumber_);
        expected_[5] = static_cast<std::uint8_t>(nextNumber_ >> 8);
    }
    // The header at `bytes` is expected_, byte for byte, tested as one 8-byte
    // and one 2-byte word.
    bool sameHeader(const std::uint8_t* bytes) const noexcept {
        static_assert(sizeof expected_ == 10);
        std::uint64_t head = 0;
        std::uint64_t want = 0;
        std::uint16_t tail = 0;
        std::uint16_t wantTail = 0;
        std::memcpy(&head, bytes, 8);
        std::memcpy(&want, expected_, 8);
        std::memcpy(&tail, bytes + 8, 2);
        std::memcpy(&wantTail, expected_ + 8, 2);
        return ((head ^ want) | static_cast<std::uint64_t>(tail ^ wantTail)) == 0;
    }
    // The frame's last fragment has been added.
    const FrameView* complete() noexcept {
        inFrame_ = false;
        ++frames_;
        completed_ = FrameView{frameNumber_,
                               time_,
                               uncompressed_,
                               fragmentCount_,
                               frameSize_,
                               framesWanted_ ? std::span<const std::uint8_t>(frame_.data(), frameSize_)
                                             : std::span<const std::uint8_t>()};
        return &completed_;
    }
    void fault(Violation violation, std::string detail);
    // The faults of a fragment that failed the header tests, or that does not
    // continue the frame it falls in.
    void reportMalformed(const Fragment& fragment);
    void reportBreak(const Fragment& fragment, std::uint32_t time);
    const FrameView* append(const Fragment& fragment);
    void reserveFrame(std::size_t bytes);

    FaultHandler onFault_;
    bool framesWanted_ = true;

    // Kept across frames: no allocation per frame once the largest is seen.
    std::vector<std::uint8_t> frame_;
    std::size_t frameSize_ = 0;  // bytes of the current frame so far
    FrameView completed_;        // the frame the last add() completed
    bool inFrame_ = false;
    std::uint32_t frameNumber_ = 0;
    std::uint32_t time_ = 0;
    bool uncompressed_ = false;
    std::uint16_t fragmentCount_ = 0;
    std::uint16_t nextNumber_ = 0;
    // The header the next fragment of the frame must carry, byte for byte.
    std::uint8_t expected_[kFragmentHeaderSize] = {};
    std::size_t packets_ = 0;
    std::size_t faults_ = 0;
    std::size_t frames_ = 0;
};

}  // namespace zevr::host
