// What a JPEG frame's markers say, as far as the RTP payload for JPEG needs
// it: the frame type and size, the sampling, and the Huffman tables the
// frame defines. That payload carries baseline pictures of three components
// with 4:2:0 or 4:2:2 sampling, at most 2,040 pixels each way, and no
// Huffman tables: the receiver assumes the standard ones.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zevr::serve {

struct HuffmanTable {
    std::uint8_t tableClass = 0;  // 0 DC, 1 AC
    std::uint8_t id = 0;
    std::array<std::uint8_t, 16> counts{};  // codes of each length 1..16
    std::vector<std::uint8_t> values;
};

struct JpegLayout {
    // Empty when the payload can carry the frame; else why not.
    std::string refusal;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool subsampled422 = false;  // else 4:2:0
    std::vector<HuffmanTable> tables;
};

// Reads the markers from the start of image to the start of scan.
JpegLayout readJpegLayout(std::span<const std::uint8_t> frame);

// Whether every table the frame defines is the standard one of its class
// and id; true for a frame that defines none.
bool usesTables(const JpegLayout& layout, std::span<const HuffmanTable> standard);

}  // namespace zevr::serve
