// Re-codes a baseline JPEG frame's entropy coding to the standard Huffman
// tables, losslessly: the quantised coefficients are read and written back
// unchanged (libjpeg's coefficient transcoding, as jpegtran does without
// -optimize), so the decoded picture stays the same, bit for bit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "jpeg_layout.h"

namespace zevr::serve {

// The standard tables (DC and AC, luminance and chrominance) as libjpeg
// sets them for a compressor.
const std::vector<HuffmanTable>& standardHuffmanTables();

// The frame with the standard tables; nothing when libjpeg cannot read it.
std::optional<std::vector<std::uint8_t>> recodeToStandardTables(std::span<const std::uint8_t> frame);

}  // namespace zevr::serve
