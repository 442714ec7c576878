// Reads the packets of stream 0 back as the renderer does: checks every
// fragment header against the renderer's rules and reassembles the frames
// into one reused frame buffer. A fragment that breaks a rule is reported to
// the fault handler and drops the frame it belongs to; nothing in the
// packets can make the checker fail otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/fragment_reader.h"
#include "host/frame_assembler.h"

namespace zevr::player {

using host::Violation;

struct FragmentFault {
    Violation violation;
    std::size_t packet;  // 0-based position of the packet in the stream
    std::string detail;
};

// A reassembled frame; `bytes` stays valid until the next add().
struct FrameView {
    std::uint32_t frameNumber = 0;
    std::uint32_t time = 0;
    bool uncompressed = false;
    std::uint16_t fragmentCount = 0;
    std::span<const std::uint8_t> bytes;
};

class FragmentChecker {
public:
    explicit FragmentChecker(std::function<void(const FragmentFault&)> onFault)
        : onFault_(std::move(onFault)) {}

    // Takes the next packet's payload and time; returns the frame that this
    // packet completed, or nullptr when it completed none. The frame stays
    // valid until the next add(). Inline: a fragment that continues the
    // frame being reassembled, as all but the first of a frame do, is
    // checked by comparing its whole header with the one it must carry, and
    // copied here; every other is decoded and goes through the tests one by
    // one.
    const FrameView* add(std::span<const std::uint8_t> payload, std::uint32_t time) {
        ++packets_;
        const std::size_t size = payload.size();
        if (inFrame_ && nextNumber_ != 0 && time == time_ && size > host::kFragmentHeaderSize &&
            size <= host::kMaxFragmentSize && std::memcmp(payload.data(), expected_, sizeof expected_) == 0) {
            const std::size_t n = size - host::kFragmentHeaderSize;
            const bool last = nextNumber_ + 1u == fragmentCount_;
            if ((last || n == host::kMaxFragmentFrameBytes) && n <= frameCapacity_ - frameSize_) {
                std::memcpy(frame_.get() + frameSize_, payload.data() + host::kFragmentHeaderSize, n);
                frameSize_ += n;
                ++nextNumber_;
                expectNumber();
                return last ? complete() : nullptr;
            }
        }
        // The first fragment of a frame, where none is being reassembled:
        // every field of its header read in place and tested.
        if (!inFrame_ && size > host::kFragmentHeaderSize && size <= host::kMaxFragmentSize) {
            const std::uint8_t* bytes = payload.data();
            const auto count = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
            const std::size_t n = size - host::kFragmentHeaderSize;
            if (bytes[0] == 1 && bytes[1] <= 1 && count != 0 && bytes[4] == 0 && bytes[5] == 0 &&
                (count == 1 || n == host::kMaxFragmentFrameBytes)) {
                const std::uint32_t frameNumber =
                    bytes[6] | bytes[7] << 8 | bytes[8] << 16 | static_cast<std::uint32_t>(bytes[9]) << 24;
                startFrame(frameNumber, bytes[1] == 1, count, time);
                std::memcpy(frame_.get(), bytes + host::kFragmentHeaderSize, n);
                frameSize_ = n;
                nextNumber_ = 1;
                expectNumber();
                return count == 1 ? complete() : nullptr;
            }
        }
        return addChecked(host::decodeFragment(payload), size, time);
    }
    // The same for a payload of `payloadSize` bytes that the caller has
    // decoded already.
    const FrameView* add(const host::DecodedFragment& decoded, std::size_t payloadSize, std::uint32_t time) {
        ++packets_;
        return addChecked(decoded, payloadSize, time);
    }
    // The end of the stream: a frame still incomplete is a fault.
    void finish();
    // A seek: what came before it is abandoned without a fault.
    void restart() noexcept { inFrame_ = false; }

    std::size_t packets() const noexcept { return packets_; }
    std::size_t faults() const noexcept { return faults_; }

private:
    // add() for a packet already counted, taking every test one by one.
    const FrameView* addChecked(const host::DecodedFragment& decoded, std::size_t payloadSize,
                                std::uint32_t time);
    // A new frame from its fragment 0, with room for all of it; nothing of it
    // added yet.
    void startFrame(std::uint32_t frameNumber, bool uncompressed, std::uint16_t count, std::uint32_t time);
    // The number in the header the next fragment must carry.
    void expectNumber() noexcept {
        expected_[4] = static_cast<std::uint8_t>(nextNumber_);
        expected_[5] = static_cast<std::uint8_t>(nextNumber_ >> 8);
    }
    // The frame's last fragment has been added.
    const FrameView* complete() noexcept {
        inFrame_ = false;
        completed_ = FrameView{frameNumber_, time_, uncompressed_, fragmentCount_,
                               std::span<const std::uint8_t>(frame_.get(), frameSize_)};
        return &completed_;
    }
    void fault(Violation violation, std::string detail);
    // The faults of a fragment that failed the header tests, or that does not
    // continue the frame it falls in.
    void reportMalformed(const host::Fragment& fragment);
    void reportBreak(const host::Fragment& fragment, std::uint32_t time);
    const FrameView* append(const host::Fragment& fragment);

    std::function<void(const FragmentFault&)> onFault_;
    void reserveFrame(std::size_t bytes);

    // Kept across frames: no allocation per frame once the largest is seen.
    std::unique_ptr<std::uint8_t[]> frame_;
    std::size_t frameCapacity_ = 0;
    std::size_t frameSize_ = 0;  // bytes of the current frame so far
    FrameView completed_;        // the frame the last add() completed
    bool inFrame_ = false;
    std::uint32_t frameNumber_ = 0;
    std::uint32_t time_ = 0;
    bool uncompressed_ = false;
    std::uint16_t fragmentCount_ = 0;
    std::uint16_t nextNumber_ = 0;
    // The header the next fragment of the frame must carry, byte for byte.
    std::uint8_t expected_[host::kFragmentHeaderSize] = {};
    std::size_t packets_ = 0;
    std::size_t faults_ = 0;
};

}  // namespace zevr::player
