#pragma once

#include <optional>

#include "bytes.h"

namespace zevr::mux {

// vop_coding_type of an MPEG-4 Part 2 video object plane.
enum class VopCodingType { Intra, Predicted, Bidirectional, Sprite };

// The coding type of the first VOP in a frame's data, past any VOS, VO and
// VOL headers and user data; empty when the data holds no VOP start code.
std::optional<VopCodingType> firstVopCodingType(Bytes frame);

}  // namespace zevr::mux
