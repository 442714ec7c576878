// RGB pictures made into PNG files' bytes by one libavcodec PNG encoder,
// kept open for every picture of a size, on threads of its own that take
// one picture each; the files come out in the order the pictures went in.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "rgb_picture.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace zevr::render {

class PngEncoder {
public:
    struct Encoded {
        std::uint64_t tag = 0;  // the one the picture was given
        std::vector<std::uint8_t> bytes;
    };

    // `threads`: 1 for none of its own, 0 for as many as libavcodec likes.
    explicit PngEncoder(int threads) : threads_(threads) {}
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;
    ~PngEncoder();

    // Takes a picture; puts the files that are done into `out`, oldest
    // first. False, with error() set, when the encoder fails.
    bool add(const RgbPicture& picture, std::uint64_t tag, std::vector<Encoded>& out);
    // Every file still being made, oldest first.
    bool finish(std::vector<Encoded>& out);
    const std::string& error() const noexcept { return error_; }

private:
    bool open(int width, int height);
    void close() noexcept;
    bool receive(std::vector<Encoded>& out, bool draining);

    int threads_;
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::deque<std::uint64_t> tags_;  // of the pictures in the encoder
    std::string error_;
};

// The one file of one picture, or why it cannot be made.
std::optional<std::vector<std::uint8_t>> encodePng(const RgbPicture& picture, std::string* error = nullptr);

}  // namespace zevr::render
