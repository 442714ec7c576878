// Decodes the frames of one stream, in the order the packets brought them,
// into RGB pictures: with libavcodec for the compressed codecs, converted by
// libswscale with the flags and colour handling that ffmpeg's command line
// uses, so that the pictures equal ffmpeg's; uncompressed frames directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "codec_choice.h"
#include "rgb_picture.h"
#include "stream_format.h"

namespace zevr::render {

class FrameDecoder {
public:
    struct Output {
        std::vector<RgbPicture> pictures;  // in display order
        std::optional<std::string> error;  // the decoder refused the frame: its message
    };

    // A decoder for `codec`; or why none can be opened.
    static std::variant<std::unique_ptr<FrameDecoder>, std::string> open(Codec codec,
                                                                         const StreamFormat& format);

    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;
    ~FrameDecoder();

    Codec codec() const noexcept { return codec_; }

    // One frame in; the pictures it lets out.
    Output decode(std::span<const std::uint8_t> frame);
    // The pictures still held back (reordering, frame delay); afterwards the
    // decoder takes frames again as after restart().
    Output drain();
    // Forgets everything held, for a new start at a key frame.
    void restart();

private:
    struct Codecs;  // the libav objects
    FrameDecoder(Codec codec, const StreamFormat& format, std::unique_ptr<Codecs> codecs);
    void receive(Output& output);

    Codec codec_;
    StreamFormat format_;
    std::unique_ptr<Codecs> codecs_;
};

}  // namespace zevr::render
