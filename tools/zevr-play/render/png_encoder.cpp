/*
 * Keeps one encoder context open and feeds it pictures of one size, while a queue of tags runs
 * beside it so that each packet coming out can be matched to its picture. A picture goes in
 * through add, which opens the encoder when there is none and collects the packets that are ready.
 * finish drains the rest and closes, so a later add starts with a fresh context. Whoever adds
 * pictures must call finish, or the files still inside are lost when the destructor closes the
 * encoder.
 */
#include "png_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zevr::render {

namespace {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

PngEncoder::~PngEncoder() {
    close();
}

// The free functions accept null and reset the pointers, so this may run after a half-done open or
// twice in a row. error_ is left as it is, so the reason outlives the closing.
void PngEncoder::close() noexcept {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&context_);
    tags_.clear();
}

// On failure it may leave some of the three objects allocated; add then calls close, so that
// context_ is null again.
bool PngEncoder::open(int width, int height) {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (encoder == nullptr) {
        error_ = "this libavcodec has no PNG encoder";
        return false;
    }
    context_ = avcodec_alloc_context3(encoder);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (context_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
        error_ = "out of memory";
        return false;
    }
    context_->width = width;
    context_->height = height;
    context_->pix_fmt = AV_PIX_FMT_RGB24;
    context_->time_base = AVRational{1, 1};
    // Square pixels, said in the file's pHYs chunk as ffmpeg's says them.
    context_->sample_aspect_ratio = AVRational{1, 1};
    context_->thread_count = threads_;
    if (const int opened = avcodec_open2(context_, encoder, nullptr); opened < 0) {
        error_ = "cannot open the PNG encoder: " + errorText(opened);
        return false;
    }
    return true;
}

// Takes packets until the encoder wants more input, or, when draining, until its end. An end of
// stream outside draining counts as a failure, and so does a packet with no tag left to give it.
bool PngEncoder::receive(std::vector<Encoded>& out, bool draining) {
    for (;;) {
        const int received = avcodec_receive_packet(context_, packet_);
        if (received == AVERROR(EAGAIN) || (draining && received == AVERROR_EOF)) {
            return true;
        }
        if (received < 0 || tags_.empty()) {
            error_ = "the PNG encoder failed: " + errorText(received < 0 ? received : AVERROR_BUG);
            return false;
        }
        out.push_back(
            Encoded{tags_.front(), std::vector<std::uint8_t>(packet_->data, packet_->data + packet_->size)});
        tags_.pop_front();
        av_packet_unref(packet_);
    }
}

bool PngEncoder::add(const RgbPicture& picture, std::uint64_t tag, std::vector<Encoded>& out) {
    if (context_ != nullptr && (context_->width != picture.width || context_->height != picture.height)) {
        // A new size needs an encoder of its own; the old one's files first.
        if (!finish(out)) {
            return false;
        }
    }
    if (context_ == nullptr && !open(picture.width, picture.height)) {
        close();
        return false;
    }
    frame_->format = AV_PIX_FMT_RGB24;
    frame_->width = picture.width;
    frame_->height = picture.height;
    // The picture's own rows: the encoder copies what it keeps.
    frame_->data[0] = const_cast<std::uint8_t*>(picture.pixels.data());
    frame_->linesize[0] = static_cast<int>(picture.stride());
    for (;;) {
        // Can refuse with EAGAIN until packets are taken out, so the same frame is offered again
        // after each receive. If receive gave nothing, another try would loop forever, hence the
        // size check below.
        const int sent = avcodec_send_frame(context_, frame_);
        if (sent == AVERROR(EAGAIN)) {
            // Full: the oldest file out first.
            const std::size_t before = out.size();
            if (!receive(out, false)) {
                return false;
            }
            if (out.size() == before) {
                error_ = "the PNG encoder takes no picture";
                return false;
            }
            continue;
        }
        if (sent < 0) {
            error_ = "the PNG encoder failed: " + errorText(sent);
            return false;
        }
        break;
    }
    // The pixels belong to the caller, so the pointer is dropped before the picture can go away.
    frame_->data[0] = nullptr;
    tags_.push_back(tag);
    return receive(out, false);
}

bool PngEncoder::finish(std::vector<Encoded>& out) {
    if (context_ == nullptr) {
        return true;
    }
    // A null frame starts the draining, after which this context takes no more pictures; that is
    // why it is closed whatever the result.
    const int sent = avcodec_send_frame(context_, nullptr);
    const bool done = sent >= 0 && receive(out, true);
    if (sent < 0) {
        error_ = "the PNG encoder failed: " + errorText(sent);
    }
    close();
    return done;
}

std::optional<std::vector<std::uint8_t>> encodePng(const RgbPicture& picture, std::string* error) {
    PngEncoder encoder(1);
    std::vector<PngEncoder::Encoded> files;
    if (!encoder.add(picture, 0, files) || !encoder.finish(files) || files.size() != 1) {
        if (error != nullptr) {
            *error = encoder.error().empty() ? "the PNG encoder gave no file" : encoder.error();
        }
        return std::nullopt;
    }
    return std::move(files.front().bytes);
}

}  // namespace zevr::render
