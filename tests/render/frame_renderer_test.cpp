/*
 * Drives a FrameRenderer with hand-made frames and checks what reaches its sink. Each frame ends
 * either as a picture or as a DecodeError; the renderer also counts the errors and keeps a list of
 * the first ones. The tests compare both sides, the sink's record and the renderer's own, and
 * follow the frame numbers across a refused frame and a seek.
 */
#include "frame_renderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace zevr::render {
namespace {

// Records what the renderer reports, in order. Each test declares it before the renderer, which
// refers to it and so must be destroyed first.
struct Collected final : PictureSink {
    struct Picture {
        std::uint32_t number;
        std::uint32_t time;
        std::uint8_t red;  // of the top left pixel
    };
    std::vector<Picture> pictures;
    std::vector<DecodeError> errors;
    void picture(const DecodedPicture& p) override {
        // at(0) throws on a picture without pixels, so an empty one cannot pass unnoticed.
        pictures.push_back({p.number, p.time, p.picture.pixels.at(0)});
    }
    void decodeError(const DecodeError& e) override { errors.push_back(e); }
};

StreamFormat uncompressed1x1() {
    StreamFormat format;
    format.width = 1;
    format.height = 1;
    format.bitCount = 24;
    return format;  // biCompression 0: BI_RGB
}

player::FrameView view(std::uint32_t number, std::uint32_t time, const std::vector<std::uint8_t>& bytes) {
    player::FrameView frame;
    frame.frameNumber = number;
    frame.time = time;
    frame.bytes = bytes;
    return frame;
}

TEST(FrameRenderer, NumbersPicturesFromTheFrameDecodingStartedAtAndKeepsNumbersPastARefusal) {
    Collected sink;
    FrameRenderer renderer(uncompressed1x1(), sink);
    // One pixel of 24 bits takes 3 bytes, padded to a row of 4. The 2 bytes of the cut frame
    // cannot fill that row, so it is refused.
    const std::vector<std::uint8_t> red{0, 0, 200, 0};  // B, G, R, pad
    const std::vector<std::uint8_t> cut{0, 0};
    renderer.frame(view(0, 0, red));
    renderer.frame(view(1, 66, cut));
    renderer.frame(view(2, 132, red));
    // The seek asks for 1000 ms, but the next frame delivered is number 15 at 15 * 66 = 990 ms.
    // The picture must carry that frame's number and time, neither the requested time nor a count
    // continued from frame 2.
    renderer.seekDone(1000, rma::PNR_OK);
    renderer.frame(view(15, 990, red));

    ASSERT_EQ(sink.pictures.size(), 3u);
    EXPECT_EQ(sink.pictures[0].number, 0u);
    EXPECT_EQ(sink.pictures[1].number, 2u) << "frame 1 was refused; frame 2 keeps its number";
    EXPECT_EQ(sink.pictures[1].time, 132u);
    EXPECT_EQ(sink.pictures[2].number, 15u) << "after the seek, from the key frame delivered";
    EXPECT_EQ(sink.pictures[2].time, 990u);
    EXPECT_EQ(sink.pictures[2].red, 200);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].frame, 1u);
    EXPECT_FALSE(sink.errors[0].text.empty());
    EXPECT_EQ(renderer.errorCount(), 1u);
    EXPECT_EQ(renderer.decoderName(), "rawvideo");
}

TEST(FrameRenderer, WithoutAKnownCodecEveryFrameIsRefused) {
    struct Case {
        const char* name;
        std::optional<StreamFormat> format;
        std::vector<std::uint8_t> firstFrame;
    };
    StreamFormat unknown = uncompressed1x1();
    unknown.compression = {'Z', 'Z', 'Z', 'Z'};
    // The second case uses the bytes that decode as a red pixel when the format is known. Without
    // a format nothing gives their size or depth, so they must be refused too.
    const Case cases[] = {
        {"unknown FourCC, unknown bytes", unknown, {1, 2, 3, 4}},
        {"no stream format, raw bytes", std::nullopt, {0, 0, 200, 0}},
    };
    for (const Case& c : cases) {
        Collected sink;
        FrameRenderer renderer(c.format, sink);
        renderer.frame(view(0, 0, c.firstFrame));
        // A second frame shows that the refusal lasts: each frame is counted as an error of its
        // own.
        renderer.frame(view(1, 66, c.firstFrame));
        EXPECT_TRUE(sink.pictures.empty()) << c.name;
        EXPECT_EQ(renderer.errorCount(), 2u) << c.name;
        EXPECT_EQ(renderer.firstErrors().size(), 2u) << c.name;
        EXPECT_FALSE(renderer.decoderName()) << c.name;
    }
}

TEST(FrameRenderer, KeepsTheFirstRefusalsAndCountsAll) {
    Collected sink;
    FrameRenderer renderer(uncompressed1x1(), sink);
    const std::vector<std::uint8_t> cut{0};
    for (std::uint32_t i = 0; i < FrameRenderer::kListed + 5; ++i) {
        renderer.frame(view(i, i * 66, cut));
    }
    EXPECT_EQ(renderer.errorCount(), FrameRenderer::kListed + 5);
    ASSERT_EQ(renderer.firstErrors().size(), FrameRenderer::kListed);
    // The list keeps the earliest errors, frames 0 to kListed - 1; the five later ones raise the
    // count and reach the sink but do not push older ones out.
    EXPECT_EQ(renderer.firstErrors().back().frame, FrameRenderer::kListed - 1);
    EXPECT_EQ(sink.errors.size(), FrameRenderer::kListed + 5) << "each one reported as it happens";
}

}  // namespace
}  // namespace zevr::render
