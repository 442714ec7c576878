#include "frame_renderer.h"

#include <algorithm>
#include <variant>

#include "decoder_choice.h"

namespace zevr::render {

namespace {

// Enough for any decoder's reordering delay.
constexpr std::size_t kTimesKept = 64;

}  // namespace

std::optional<std::string> FrameRenderer::decoderName() const {
    if (!decoder_) {
        return std::nullopt;
    }
    return decoder_->name();
}

void FrameRenderer::openDecoder(std::span<const std::uint8_t> firstFrame) {
    int codecId = 0;
    if (format_) {
        auto choice = decoderForFourCC(format_->compression);
        if (auto* error = std::get_if<std::string>(&choice)) {
            openError_ = *error;
            return;
        }
        codecId = std::get<DecoderChoice>(choice).codecId;
    } else {
        const Codec codec = codecFromFrame(firstFrame);
        if (codec == Codec::Unknown) {
            openError_ = "the stream's codec is unknown";
            return;
        }
        codecId = FrameDecoder::codecIdFor(codec);
    }
    auto opened = FrameDecoder::open(codecId, format_.value_or(StreamFormat{}), threads_);
    if (auto* error = std::get_if<std::string>(&opened)) {
        openError_ = *error;
    } else {
        decoder_ = std::move(std::get<std::unique_ptr<FrameDecoder>>(opened));
    }
}

void FrameRenderer::frame(const player::FrameView& frame) {
    std::span<const std::uint8_t> bytes = frame.bytes;
    if (frame.frameNumber < frameLengths_.size()) {
        bytes = bytes.first(std::min<std::size_t>(bytes.size(), frameLengths_[frame.frameNumber]));
    }
    if (!decoder_ && !openError_) {
        openDecoder(bytes);
    }
    if (openError_) {
        refuse(frame.frameNumber, *openError_);
        return;
    }
    if (restartNumbering_) {
        nextNumber_ = frame.frameNumber;
        restartNumbering_ = false;
        framesSinceStart_ = 0;
        firstPictureDue_ = seeked_;
    }
    ++framesSinceStart_;
    lastTime_ = frame.time;
    times_.emplace_back(frame.frameNumber, frame.time);
    if (times_.size() > kTimesKept) {
        times_.pop_front();
    }
    deliver(decoder_->decode(bytes), frame.frameNumber);
    if (drainEachFrame_) {
        firstPictureDue_ = false;
        deliver(decoder_->drain(), frame.frameNumber);
    }
}

void FrameRenderer::seekDone(rma::UINT32 /*time*/, rma::PN_RESULT /*status*/) {
    if (decoder_) {
        decoder_->restart();
    }
    restartNumbering_ = true;
    seeked_ = true;
    times_.clear();
}

void FrameRenderer::streamDone(rma::UINT16 /*stream*/) {
    if (decoder_) {
        // What a drain lets out says nothing of frames dropped.
        firstPictureDue_ = false;
        deliver(decoder_->drain(), nextNumber_);
    }
    restartNumbering_ = true;
}

void FrameRenderer::deliver(FrameDecoder::Output output, std::uint32_t frameNumber) {
    if (firstPictureDue_ && !output.pictures.empty()) {
        // Once decoding runs, as many pictures have come out as frames went
        // in less the decoder's reordering delay. Fewer, for the first
        // picture after a seek: the frames after the key frame that show
        // before it and need a picture before it (an open group of
        // pictures) were dropped, and the key frame's picture comes that
        // many places after the key frame, as it does in a decoding from
        // the start.
        firstPictureDue_ = false;
        const std::int64_t dropped = std::int64_t{framesSinceStart_} - decoder_->reorderDelay() -
                                     static_cast<std::int64_t>(output.pictures.size());
        if (dropped > 0) {
            nextNumber_ += static_cast<std::uint32_t>(dropped);
        }
    }
    for (const RgbPicture& picture : output.pictures) {
        const std::uint32_t number = nextNumber_++;
        sink_.picture(DecodedPicture{picture, number, timeOf(number, lastTime_)});
    }
    if (output.error) {
        // A refused frame keeps its number, so the pictures after it keep
        // theirs.
        if (output.pictures.empty()) {
            ++nextNumber_;
        }
        refuse(frameNumber, *output.error);
    }
}

void FrameRenderer::refuse(std::uint32_t frameNumber, std::string text) {
    DecodeError error{frameNumber, std::move(text)};
    ++errorCount_;
    if (firstErrors_.size() < kListed) {
        firstErrors_.push_back(error);
    }
    sink_.decodeError(error);
}

std::uint32_t FrameRenderer::timeOf(std::uint32_t number, std::uint32_t fallback) const {
    for (const auto& [frame, time] : times_) {
        if (frame == number) {
            return time;
        }
    }
    return fallback;
}

}  // namespace zevr::render
