/*
 * Makes a whole PNG in memory with an encoder opened for that one picture, then writes it to disk
 * in one go. Encoding comes first, so a picture that cannot be encoded leaves a file already at
 * the path untouched.
 */
#include "png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace zevr::render {

namespace {

// The PNG bytes of `picture`, or nothing.
std::optional<std::vector<std::uint8_t>> encodePng(const RgbPicture& picture) {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (encoder == nullptr) {
        return std::nullopt;
    }
    AVCodecContext* context = avcodec_alloc_context3(encoder);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::optional<std::vector<std::uint8_t>> bytes;
    if (context != nullptr && frame != nullptr && packet != nullptr) {
        context->width = picture.width;
        context->height = picture.height;
        context->pix_fmt = AV_PIX_FMT_RGB24;
        context->time_base = AVRational{1, 1};
        frame->format = AV_PIX_FMT_RGB24;
        frame->width = picture.width;
        frame->height = picture.height;
        // The picture's own rows; the encoder only reads them.
        frame->data[0] = const_cast<std::uint8_t*>(picture.pixels.data());
        frame->linesize[0] = static_cast<int>(picture.stride());
        // The chain stops at the first failure and leaves bytes empty. A context has one thread by
        // default, so the packet is ready right after its frame and no draining is needed.
        if (avcodec_open2(context, encoder, nullptr) >= 0 && avcodec_send_frame(context, frame) >= 0 &&
            avcodec_receive_packet(context, packet) >= 0) {
            bytes.emplace(packet->data, packet->data + packet->size);
        }
    }
    // Reached on success and failure alike; the free functions accept null, and the packet's data
    // has been copied by now.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return bytes;
}

}  // namespace

std::optional<std::string> writePng(const std::string& path, const RgbPicture& picture) {
    // Including png_encoder.h here would make this call ambiguous, as its encodePng can also be
    // called with a picture alone.
    const std::optional<std::vector<std::uint8_t>> bytes = encodePng(picture);
    if (!bytes) {
        return "cannot encode " + path + " as PNG";
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    const bool wrote = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
    // Closed even after a short write, and its result counts: buffered bytes may reach the disk
    // only here, so a full disk can show up at this point.
    const bool closed = std::fclose(file) == 0;
    if (!wrote || !closed) {
        return "cannot write " + path;
    }
    return std::nullopt;
}

}  // namespace zevr::render
