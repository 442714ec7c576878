/*
 * Looks up RTP sending parameters by codec, and separately turns raw FourCC bytes into plain ASCII
 * text.
 */
#include "rtp_payload.h"

#include <cstdio>

namespace zevr::serve {

std::optional<RtpPayload> payloadFor(render::Codec codec) {
    switch (codec) {
        // 26 is RTP's static payload type for JPEG; 96, used below, is from the dynamic range.
        case render::Codec::Mjpeg: return RtpPayload{codec, "rtpjpegpay", 26, "image/jpeg"};
        case render::Codec::Mpeg4: return RtpPayload{codec, "rtpmp4vpay", 96, "video/mpeg"};
        case render::Codec::H264: return RtpPayload{codec, "rtph264pay", 96, "video/x-h264"};
        case render::Codec::Uncompressed:
        case render::Codec::Unknown: break;
    }
    return std::nullopt;
}

std::string fourCCText(const std::array<std::uint8_t, 4>& code) {
    std::string text;
    for (std::uint8_t byte : code) {
        if (byte >= 0x20 && byte < 0x7f) {
            text += static_cast<char>(byte);
        } else {
            // Backslash, 'x', two hex digits and the terminating NUL fill these five bytes
            // exactly.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
    }
    return text;
}

}  // namespace zevr::serve
