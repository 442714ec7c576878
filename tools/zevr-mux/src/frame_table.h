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
    std::size_t framesPastEnd = 0;   // index entries dropped: the input ends before their frame does

    // Without an index the frames' own data must tell the key frames.
    bool keysFromContent() const { return source == FrameSource::MoviWalk; }
};

// The frames of `stream` that an idx1 index lists, offsets counted from `origin`.
std::vector<SourceFrame> framesFromIdx1(const std::vector<Idx1Entry>& entries, std::uint64_t origin,
                                        std::uint32_t stream);
// The frames of an OpenDML standard index of `stream`.
Result<std::vector<SourceFrame>> framesFromStandardIndex(const StandardIndex& index, std::uint32_t stream);
// Drops the frames that do not lie whole within the input; returns how many.
std::size_t dropFramesPastEnd(std::vector<SourceFrame>& frames, std::uint64_t inputSize);
// Every seek needs a key frame to land on, so the first frame always is one.
void markFirstAsKeyFrame(std::vector<SourceFrame>& frames);
// False for an index that marks no frame but the first as a key frame among
// several, as writers that leave the key flags out (mjpegtools) give it: such
// an index carries no key flags at all.
bool carriesKeyFlags(const std::vector<SourceFrame>& frames);

// The frames of `stream`: from its OpenDML index, else from idx1, else by
// walking the "movi" lists, which stops at the end of an input cut short.
// Frames that the input does not hold whole are left out and counted.
Result<FrameTable> buildFrameTable(InputFile& input, const AviStructure& avi, std::uint32_t stream);

}  // namespace zevr::mux
