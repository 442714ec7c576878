#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "avi_index.h"
#include "avi_structure.h"
#include "input_file.h"
#include "result.h"

namespace zevr::mux {

// Where one frame of the chosen stream lies in the input.
struct SourceFrame {
    std::uint64_t chunkOffset = 0;  // the chunk header
    std::uint32_t length = 0;
    bool keyFrame = false;
};

enum class FrameSource { OpenDmlIndex, Idx1, MoviWalk };

struct FrameTable {
    std::vector<SourceFrame> frames;
    FrameSource source = FrameSource::MoviWalk;
    std::vector<std::string> notes;  // indexes that were passed over, and why
};

// The frames of `stream` that an idx1 index lists, offsets counted from `origin`.
std::vector<SourceFrame> framesFromIdx1(const std::vector<Idx1Entry>& entries, std::uint64_t origin,
                                        std::uint32_t stream);
// The frames of an OpenDML standard index of `stream`.
Result<std::vector<SourceFrame>> framesFromStandardIndex(const StandardIndex& index, std::uint32_t stream);
// Every seek needs a key frame to land on, so the first frame always is one.
void markFirstAsKeyFrame(std::vector<SourceFrame>& frames);

// The frames of `stream`: from its OpenDML index, else from idx1, else by
// walking the "movi" lists.
Result<FrameTable> buildFrameTable(InputFile& input, const AviStructure& avi, std::uint32_t stream);

}  // namespace zevr::mux
