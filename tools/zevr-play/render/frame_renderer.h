// The renderer of zevr-play: decodes the frames that the player reassembled
// from the module's packets, and nothing else, into pictures for a sink.
// The decoder is opened at the first frame: the codec from the stream
// format's FourCC, or from that frame's bytes when the header region names
// no stream format. Each frame is decoded from its own bytes, as many as
// its index entry says: not the pad byte that an odd-length frame chunk
// carries with it. After a seek decoding starts again at the key frame
// that was delivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "frame_decoder.h"
#include "player_observer.h"
#include "rgb_picture.h"
#include "stream_format.h"

namespace zevr::render {

struct DecodeError {
    std::uint32_t frame = 0;
    std::string text;  // the decoder's message
};

// A decoded picture: its number in display order, counted from the frame
// that decoding started at, and that frame's time.
struct DecodedPicture {
    const RgbPicture& picture;
    std::uint32_t number = 0;
    std::uint32_t time = 0;
};

class PictureSink {
public:
    virtual ~PictureSink() = default;
    virtual void picture(const DecodedPicture& picture) = 0;
    virtual void decodeError(const DecodeError& error) = 0;
};

class FrameRenderer final : public player::PlayerObserver {
public:
    static constexpr std::size_t kListed = 20;

    // `format` is empty when the header region named none; then the codec
    // comes from the first frame and uncompressed frames cannot be decoded.
    // `frameLengths` holds each frame's length by its number, as far as the
    // index could be read.
    FrameRenderer(std::optional<StreamFormat> format, PictureSink& sink,
                  std::vector<std::uint32_t> frameLengths = {})
        : format_(std::move(format)), sink_(sink), frameLengths_(std::move(frameLengths)) {}

    // Each frame decoded by itself and the decoder drained after it, so a
    // key frame gives its picture at once (for the contact sheet).
    void drainEachFrame(bool drain) noexcept { drainEachFrame_ = drain; }
    // The decoder's threads (0: as many as libavcodec likes); before the
    // first frame.
    void decoderThreads(int threads) noexcept { threads_ = threads; }

    bool wantsPackets() const override { return true; }
    void frame(const player::FrameView& frame) override;
    void seekDone(rma::UINT32 time, rma::PN_RESULT status) override;
    void streamDone(rma::UINT16 stream) override;

    std::size_t errorCount() const noexcept { return errorCount_; }
    const std::vector<DecodeError>& firstErrors() const noexcept { return firstErrors_; }
    // The name of the decoder in use, once a frame has come.
    std::optional<std::string> decoderName() const;

private:
    void openDecoder(std::span<const std::uint8_t> firstFrame);
    void deliver(FrameDecoder::Output output, std::uint32_t frameNumber);
    void refuse(std::uint32_t frameNumber, std::string text);
    std::uint32_t timeOf(std::uint32_t number, std::uint32_t fallback) const;

    std::optional<StreamFormat> format_;
    PictureSink& sink_;
    std::vector<std::uint32_t> frameLengths_;
    int threads_ = 1;
    std::unique_ptr<FrameDecoder> decoder_;
    std::optional<std::string> openError_;  // the decoder could not be opened
    bool drainEachFrame_ = false;
    bool restartNumbering_ = true;
    bool seeked_ = false;                 // decoding started again after a seek
    bool firstPictureDue_ = false;        // a seek's first picture has not come yet
    std::uint32_t framesSinceStart_ = 0;  // the frames decoded since decoding started
    std::uint32_t nextNumber_ = 0;
    std::uint32_t lastTime_ = 0;
    // The times of the latest frames, for pictures that come out later.
    std::deque<std::pair<std::uint32_t, std::uint32_t>> times_;
    std::size_t errorCount_ = 0;
    std::vector<DecodeError> firstErrors_;
};

}  // namespace zevr::render
