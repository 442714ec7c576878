/*
 * Finds a decoder in two lookups, from tag to codec id and from id to decoder, each with its own
 * failure text.
 */
#include "decoder_choice.h"

#include <cstdio>

#include "decoders/byte_order.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zevr::render {

std::string fourCCText(const std::array<std::uint8_t, 4>& compression) {
    bool printable = true;
    for (std::uint8_t byte : compression) {
        printable = printable && byte >= 0x20 && byte < 0x7F;
    }
    if (printable) {
        return "\"" + std::string(compression.begin(), compression.end()) + "\"";
    }
    // Needs 11 characters with the terminator: "0x", eight digits and the zero.
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X%02X%02X%02X", compression[0], compression[1], compression[2],
                  compression[3]);
    return text;
}

std::variant<DecoderChoice, std::string> decoderForFourCC(const std::array<std::uint8_t, 4>& compression) {
    using Code = std::array<std::uint8_t, 4>;
    // Both spellings become four zero bytes, so one tag stands for them all; `compression` itself
    // is kept for the messages.
    const Code code = compression == Code{'D', 'I', 'B', ' '} || compression == Code{'R', 'G', 'B', ' '}
                          ? Code{}
                          : compression;
    // Read little-endian, as the RIFF tables hold their tags: "MJPG" becomes 0x47504A4D. The array
    // has four bytes, so the value is there.
    const unsigned tag = readU32(code, 0).value();
    // av_codec_get_id walks the list until the null entry.
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    const AVCodecID id = av_codec_get_id(tables, tag);
    if (id == AV_CODEC_ID_NONE) {
        return "the stream's codec " + fourCCText(compression) + " is not one that FFmpeg knows";
    }
    const AVCodec* decoder = avcodec_find_decoder(id);
    if (decoder == nullptr) {
        return "the stream's codec " + fourCCText(compression) + " (" + avcodec_get_name(id) +
               ") has no decoder in this libavcodec";
    }
    return DecoderChoice{static_cast<int>(id), decoder->name};
}

}  // namespace zevr::render
