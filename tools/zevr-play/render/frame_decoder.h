// Decodes the frames of one stream, in the order the packets brought them,
// into RGB pictures with libavcodec, converted by libswscale with the flags
// and colour handling that ffmpeg's command line uses, so that the pictures
// equal ffmpeg's. The decoder is set up as ffmpeg's AVI reader sets it up
// from the stream format: the FourCC, the size, the bits per pixel, the
// codec's own bytes, the palette of a picture of 8 bits or fewer, and for
// BI_RGB whether the rows run bottom-up. Raw pictures go through
// libavcodec's rawvideo decoder like any other.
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

    // The AVCodecID of a codec that a first frame shows.
    static int codecIdFor(Codec codec);

    // A decoder of the codec `codecId` (an AVCodecID) for a stream in
    // `format`, on `threads` threads (0: as many as libavcodec likes); or
    // why none can be opened.
    static std::variant<std::unique_ptr<FrameDecoder>, std::string> open(int codecId,
                                                                         const StreamFormat& format,
                                                                         int threads = 1);

    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;
    ~FrameDecoder();

    // The decoder's name ("mjpeg", "rawvideo").
    const char* name() const noexcept;
    // How many frames the decoder holds back to put pictures in display
    // order, as far as it knows by now.
    int reorderDelay() const noexcept;

    // One frame in; the pictures it lets out.
    Output decode(std::span<const std::uint8_t> frame);
    // The pictures still held back (reordering, frame delay); afterwards the
    // decoder takes frames again as after restart().
    Output drain();
    // Forgets everything held, for a new start at a key frame.
    void restart();

private:
    struct Codecs;  // the libav objects
    explicit FrameDecoder(std::unique_ptr<Codecs> codecs);
    void receive(Output& output);

    std::unique_ptr<Codecs> codecs_;
};

}  // namespace zevr::render
