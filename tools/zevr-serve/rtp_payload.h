// The RTP payload for a recording's codec: the payloader element of
// GStreamer that sends it, and the caps that its frames carry. MJPEG goes as
// JPEG (RFC 2435), MPEG-4 Part 2 as MP4V-ES (RFC 6416), H.264 as RFC 6184.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "codec_choice.h"

namespace zevr::serve {

struct RtpPayload {
    render::Codec codec = render::Codec::Unknown;
    const char* payloader = nullptr;  // element factory name
    unsigned payloadType = 0;
    const char* mediaType = nullptr;  // caps of the frames fed to it
};

// Nothing when no payload here carries the codec.
std::optional<RtpPayload> payloadFor(render::Codec codec);

// The FourCC as a person reads it: its printable bytes, others as \xNN.
std::string fourCCText(const std::array<std::uint8_t, 4>& code);

}  // namespace zevr::serve
