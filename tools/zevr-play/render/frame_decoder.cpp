/*
 * Wraps one libavcodec decoder that takes compressed frames and returns RGB pictures. open
 * translates the stream format into a codec context and hands it to a FrameDecoder; decode then
 * sends one packet and collects every picture that is ready, which may be none or several, since a
 * decoder can hold frames back. drain fetches the held ones at the end and leaves the decoder
 * ready to start again, as restart does without fetching them. The packet and frame in Codecs are
 * reused from call to call, so each is unreferenced after use.
 */
#include "frame_decoder.h"

#include <algorithm>
#include <cstring>

#include "decoders/byte_order.h"
#include "libav_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace zevr::render {

namespace {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A little-endian word of four bytes that are there.
std::uint32_t word(std::span<const std::uint8_t> bytes) {
    return readU32(bytes, 0).value();
}

// The mark behind the codec's bytes by which the rawvideo decoder knows
// that the rows of a BI_RGB picture run bottom-up, as ffmpeg's AVI reader
// adds it; with its zero byte.
constexpr char kBottomUp[] = "BottomUp";

}  // namespace

// Owns the libav objects. The free functions accept null, so a set only partly built when open
// returns early is released properly too.
struct FrameDecoder::Codecs {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    // The palette of a picture of 8 bits or fewer, handed to the decoder with
    // the first frame after each start, as ffmpeg's AVI reader does.
    std::vector<std::uint32_t> palette;
    bool paletteDue = false;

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
        // Reuses the scaler while size and format stay the same, and otherwise frees it and makes
        // a new one; the result has to replace the old pointer even when it is null. Input and
        // output sizes are equal, so only the pixel format changes.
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
        // The current settings are read first, so that those not overridden below go back
        // unchanged. When the scaler does not support them, the conversion goes on with its
        // defaults.
        if (sws_getColorspaceDetails(scaler, &inverse, &inFull, &table, &outFull, &brightness, &contrast,
                                     &saturation) >= 0) {
            const int* in = sws_getCoefficients(frame->colorspace);
            // An unspecified range keeps what the scaler already assumed.
            if (frame->color_range != AVCOL_RANGE_UNSPECIFIED) {
                inFull = frame->color_range == AVCOL_RANGE_JPEG;
            }
            sws_setColorspaceDetails(scaler, in, inFull, sws_getCoefficients(AVCOL_SPC_BT470BG), outFull,
                                     brightness, contrast, saturation);
        }
        RgbPicture picture(frame->width, frame->height);
        // RGB24 is packed, so there is only one plane, written straight into the picture's pixels.
        std::uint8_t* planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {static_cast<int>(picture.stride()), 0, 0, 0};
        if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) !=
            frame->height) {
            return std::nullopt;
        }
        return picture;
    }
};

// Uncompressed gets the same answer as Unknown, so the id alone does not tell the two apart.
int FrameDecoder::codecIdFor(Codec codec) {
    switch (codec) {
        case Codec::Mjpeg: return AV_CODEC_ID_MJPEG;
        case Codec::Mpeg4: return AV_CODEC_ID_MPEG4;
        case Codec::H264: return AV_CODEC_ID_H264;
        case Codec::Uncompressed:
        case Codec::Unknown: break;
    }
    return AV_CODEC_ID_NONE;
}

// Everything set on the context, the extradata included, has to be in place before avcodec_open2,
// which reads it. Each failure returns a one-line text, and `codecs` frees what was made until
// then.
std::variant<std::unique_ptr<FrameDecoder>, std::string> FrameDecoder::open(int codecId,
                                                                            const StreamFormat& format,
                                                                            int threads) {
    quietLibavLog();
    const AVCodec* decoder = avcodec_find_decoder(static_cast<AVCodecID>(codecId));
    if (decoder == nullptr) {
        return std::string("no decoder for ") + avcodec_get_name(static_cast<AVCodecID>(codecId)) +
               " in this libavcodec";
    }
    auto codecs = std::make_unique<Codecs>();
    codecs->context = avcodec_alloc_context3(decoder);
    codecs->packet = av_packet_alloc();
    codecs->frame = av_frame_alloc();
    if (codecs->context == nullptr || codecs->packet == nullptr || codecs->frame == nullptr) {
        return std::string("out of memory");
    }
    AVCodecContext* context = codecs->context;
    // The FourCC steers the decoders' work-arounds for the encoders that
    // wrote it; "DIB " and "RGB " mean BI_RGB.
    std::array<std::uint8_t, 4> code = format.compression;
    if (code == std::array<std::uint8_t, 4>{'D', 'I', 'B', ' '} ||
        code == std::array<std::uint8_t, 4>{'R', 'G', 'B', ' '}) {
        code = {};
    }
    context->codec_tag = word(code);
    context->width = format.width;
    // Widened first: -INT32_MIN does not fit 32 bits.
    context->height = static_cast<int>(std::min<std::int64_t>(
        format.height < 0 ? -std::int64_t{format.height} : std::int64_t{format.height}, INT32_MAX));
    context->bits_per_coded_sample = format.bitCount;
    context->thread_count = threads;

    std::vector<std::uint8_t> extra = format.extraData;
    if (format.bitCount <= 8 && !extra.empty()) {
        // The last colours of the codec's bytes, one for each value a pixel
        // can take, in blue, green, red, unused order.
        const std::size_t count = std::min<std::size_t>(std::size_t{1} << format.bitCount, extra.size() / 4);
        // At 4 bits and 80 extra bytes, count is min(16, 20) = 16 and the colours start at byte 80
        // - 64 = 16. At 8 bits and 40 bytes, only 10 colours are there.
        const std::uint8_t* colours = extra.data() + extra.size() - count * 4;
        // Always the full 256 entries, because decode copies AVPALETTE_SIZE bytes whatever the
        // count.
        codecs->palette.assign(AVPALETTE_COUNT, 0);
        for (std::size_t i = 0; i < count; ++i) {
            // The unused fourth byte is overlaid with full opacity: bytes 10 20 30 00 (hex) become
            // 0xFF302010.
            codecs->palette[i] = 0xFF000000u | word({colours + 4 * i, 4});
        }
        codecs->paletteDue = true;
    }
    // A positive height means rows stored bottom-up. context->height has lost the sign, so the
    // mark has to carry it.
    if (context->codec_tag == 0 && format.height > 0) {
        extra.insert(extra.end(), kBottomUp, kBottomUp + sizeof kBottomUp);
    }
    if (!extra.empty()) {
        // Allocated by libav's own allocator, since avcodec_free_context frees it; the zeroed
        // padding is there for decoders that read past the end.
        context->extradata =
            static_cast<std::uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (context->extradata == nullptr) {
            return std::string("out of memory");
        }
        std::memcpy(context->extradata, extra.data(), extra.size());
        context->extradata_size = static_cast<int>(extra.size());
    }
    if (const int opened = avcodec_open2(context, decoder, nullptr); opened < 0) {
        // Prefers the message libav logged, which can say more than the error code's general text.
        return std::string("cannot open the ") + decoder->name +
               " decoder: " + lastLibavMessage().value_or(errorText(opened));
    }
    return std::unique_ptr<FrameDecoder>(new FrameDecoder(std::move(codecs)));
}

FrameDecoder::FrameDecoder(std::unique_ptr<Codecs> codecs) : codecs_(std::move(codecs)) {}

// Defined here, where Codecs is complete, as unique_ptr needs that to delete it.
FrameDecoder::~FrameDecoder() = default;

const char* FrameDecoder::name() const noexcept {
    return codecs_->context->codec->name;
}

// libavcodec sets this number as it learns about the stream, so it can change after the first
// frames.
int FrameDecoder::reorderDelay() const noexcept {
    return codecs_->context->has_b_frames;
}

FrameDecoder::Output FrameDecoder::decode(std::span<const std::uint8_t> frame) {
    Output output;
    AVPacket* packet = codecs_->packet;
    // The decoders read up to the padding past the end: a copy with room.
    if (av_new_packet(packet, static_cast<int>(frame.size())) < 0) {
        output.error = "out of memory";
        return output;
    }
    if (!frame.empty()) {
        std::memcpy(packet->data, frame.data(), frame.size());
    }
    if (codecs_->paletteDue) {
        std::uint8_t* side = av_packet_new_side_data(packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
        // Without memory for the side data the frame goes on without its palette, and paletteDue
        // stays set for the next one.
        if (side != nullptr) {
            std::memcpy(side, codecs_->palette.data(), AVPALETTE_SIZE);
            codecs_->paletteDue = false;
        }
    }
    // Cleared so that a message found afterwards belongs to this call and not to an earlier one.
    clearLibavMessage();
    const int sent = avcodec_send_packet(codecs_->context, packet);
    // The decoder keeps its own reference to the data, so the packet can be emptied at once.
    av_packet_unref(packet);
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        output.error = lastLibavMessage().value_or(errorText(sent));
    }
    // Runs even after a refused packet: pictures finished earlier are still delivered, beside the
    // error.
    receive(output);
    return output;
}

FrameDecoder::Output FrameDecoder::drain() {
    Output output;
    clearLibavMessage();
    // A null packet tells the decoder that no more input follows, which makes it give up the
    // frames it holds for reordering.
    if (avcodec_send_packet(codecs_->context, nullptr) >= 0) {
        receive(output);
    }
    // After that null packet the decoder accepts no more input until it is flushed.
    restart();
    return output;
}

// Drops whatever the decoder still holds, so call drain instead when those pictures are wanted. A
// stream with a palette has it sent again with the next frame.
void FrameDecoder::restart() {
    avcodec_flush_buffers(codecs_->context);
    codecs_->paletteDue = !codecs_->palette.empty();
}

void FrameDecoder::receive(Output& output) {
    for (;;) {
        const int received = avcodec_receive_frame(codecs_->context, codecs_->frame);
        // Neither is a failure: EAGAIN means that more input is needed, and EOF that draining is
        // complete.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
            return;
        }
        if (received < 0) {
            // An error from sending the packet came first and is kept.
            if (!output.error) {
                output.error = lastLibavMessage().value_or(errorText(received));
            }
            return;
        }
        std::optional<RgbPicture> picture = codecs_->toRgb();
        // Done before the result is looked at, so that the frame's buffers are released on both
        // paths.
        av_frame_unref(codecs_->frame);
        if (!picture) {
            output.error = "cannot convert the picture to RGB";
            return;
        }
        output.pictures.push_back(std::move(*picture));
    }
}

}  // namespace zevr::render
