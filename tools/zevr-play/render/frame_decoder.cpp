#include "frame_decoder.h"

#include <cstring>

#include "libav_log.h"
#include "uncompressed_picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace zevr::render {

namespace {

AVCodecID libavCodec(Codec codec) {
    switch (codec) {
        case Codec::Mjpeg: return AV_CODEC_ID_MJPEG;
        case Codec::Mpeg4: return AV_CODEC_ID_MPEG4;
        case Codec::H264: return AV_CODEC_ID_H264;
        case Codec::Uncompressed:
        case Codec::Unknown: break;
    }
    return AV_CODEC_ID_NONE;
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

struct FrameDecoder::Codecs {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;

    ~Codecs() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }

    // The decoded picture in RGB, converted as ffmpeg's scale filter does:
    // bicubic, the frame's own colour matrix and range.
    std::optional<RgbPicture> toRgb() {
        const auto format = static_cast<AVPixelFormat>(frame->format);
        scaler =
            sws_getCachedContext(scaler, frame->width, frame->height, format, frame->width, frame->height,
                                 AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (scaler == nullptr) {
            return std::nullopt;
        }
        int* inverse = nullptr;
        int* table = nullptr;
        int inFull = 0;
        int outFull = 0;
        int brightness = 0;
        int contrast = 0;
        int saturation = 0;
        if (sws_getColorspaceDetails(scaler, &inverse, &inFull, &table, &outFull, &brightness, &contrast,
                                     &saturation) >= 0) {
            const int* in = sws_getCoefficients(frame->colorspace);
            if (frame->color_range != AVCOL_RANGE_UNSPECIFIED) {
                inFull = frame->color_range == AVCOL_RANGE_JPEG;
            }
            sws_setColorspaceDetails(scaler, in, inFull, sws_getCoefficients(AVCOL_SPC_BT470BG), outFull,
                                     brightness, contrast, saturation);
        }
        RgbPicture picture(frame->width, frame->height);
        std::uint8_t* planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {static_cast<int>(picture.stride()), 0, 0, 0};
        if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) !=
            frame->height) {
            return std::nullopt;
        }
        return picture;
    }
};

std::variant<std::unique_ptr<FrameDecoder>, std::string> FrameDecoder::open(Codec codec,
                                                                            const StreamFormat& format) {
    quietLibavLog();
    if (codec == Codec::Uncompressed) {
        return std::unique_ptr<FrameDecoder>(new FrameDecoder(codec, format, nullptr));
    }
    const AVCodec* decoder = avcodec_find_decoder(libavCodec(codec));
    if (decoder == nullptr) {
        return std::string("no decoder for ") + codecName(codec) + " in this libavcodec";
    }
    auto codecs = std::make_unique<Codecs>();
    codecs->context = avcodec_alloc_context3(decoder);
    codecs->packet = av_packet_alloc();
    codecs->frame = av_frame_alloc();
    if (codecs->context == nullptr || codecs->packet == nullptr || codecs->frame == nullptr) {
        return std::string("out of memory");
    }
    AVCodecContext* context = codecs->context;
    // As ffmpeg's AVI reader describes the stream to the decoder: the FourCC
    // steers the decoders' work-arounds for the encoders that wrote it.
    context->codec_tag = static_cast<unsigned>(format.compression[0]) | format.compression[1] << 8 |
                         format.compression[2] << 16 | static_cast<unsigned>(format.compression[3]) << 24;
    context->width = format.width;
    context->height = format.height < 0 ? -format.height : format.height;
    context->bits_per_coded_sample = format.bitCount;
    context->thread_count = 1;
    if (!format.extraData.empty()) {
        context->extradata =
            static_cast<std::uint8_t*>(av_mallocz(format.extraData.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (context->extradata == nullptr) {
            return std::string("out of memory");
        }
        std::memcpy(context->extradata, format.extraData.data(), format.extraData.size());
        context->extradata_size = static_cast<int>(format.extraData.size());
    }
    if (const int opened = avcodec_open2(context, decoder, nullptr); opened < 0) {
        return std::string("cannot open the ") + codecName(codec) + " decoder: " + errorText(opened);
    }
    return std::unique_ptr<FrameDecoder>(new FrameDecoder(codec, format, std::move(codecs)));
}

FrameDecoder::FrameDecoder(Codec codec, const StreamFormat& format, std::unique_ptr<Codecs> codecs)
    : codec_(codec), format_(format), codecs_(std::move(codecs)) {}

FrameDecoder::~FrameDecoder() = default;

FrameDecoder::Output FrameDecoder::decode(std::span<const std::uint8_t> frame) {
    Output output;
    if (codec_ == Codec::Uncompressed) {
        auto picture = uncompressedPicture(frame, format_.width, format_.height, format_.bitCount);
        if (auto* error = std::get_if<std::string>(&picture)) {
            output.error = *error;
        } else {
            output.pictures.push_back(std::move(std::get<RgbPicture>(picture)));
        }
        return output;
    }
    AVPacket* packet = codecs_->packet;
    // The decoders read up to the padding past the end: a copy with room.
    if (av_new_packet(packet, static_cast<int>(frame.size())) < 0) {
        output.error = "out of memory";
        return output;
    }
    std::memcpy(packet->data, frame.data(), frame.size());
    clearLibavMessage();
    const int sent = avcodec_send_packet(codecs_->context, packet);
    av_packet_unref(packet);
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        output.error = lastLibavMessage().value_or(errorText(sent));
        receive(output);
        return output;
    }
    receive(output);
    return output;
}

FrameDecoder::Output FrameDecoder::drain() {
    Output output;
    if (codec_ == Codec::Uncompressed) {
        return output;
    }
    clearLibavMessage();
    if (avcodec_send_packet(codecs_->context, nullptr) >= 0) {
        receive(output);
    }
    restart();
    return output;
}

void FrameDecoder::restart() {
    if (codecs_) {
        avcodec_flush_buffers(codecs_->context);
    }
}

void FrameDecoder::receive(Output& output) {
    for (;;) {
        const int received = avcodec_receive_frame(codecs_->context, codecs_->frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return;
        }
        if (received < 0) {
            if (!output.error) {
                output.error = lastLibavMessage().value_or(errorText(received));
            }
            return;
        }
        std::optional<RgbPicture> picture = codecs_->toRgb();
        av_frame_unref(codecs_->frame);
        if (!picture) {
            output.error = "cannot convert the picture to RGB";
            return;
        }
        output.pictures.push_back(std::move(*picture));
    }
}

}  // namespace zevr::render
