// The frame a seek time falls in, and the walk back to its key frame.
#include "decoders/key_frame_search.h"

#include <algorithm>

#include "decoders/frame_index.h"
#include "decoders/layout.h"

namespace zevr {

std::optional<rma::UINT32> targetFrame(rma::UINT32 time, rma::UINT32 framePeriod) noexcept {
    if (framePeriod == 0) {
        return std::nullopt;
    }
    return time / framePeriod;
}

std::optional<rma::UINT32> findKeyFrame(Bytes index, rma::UINT32 entryCount, rma::UINT32 target) noexcept {
    const rma::UINT32 held = std::min(entryCount, wholeEntryCount(index.size()));
    if (held == 0) {
        return std::nullopt;
    }
    rma::UINT32 k = std::min(target, held - 1);
    // The walk reads nothing but the flags, and only their lowest byte, which
    // holds the key-frame bit. k stays below the whole entries held, so every
    // byte read lies inside the index.
    static_assert(layout::kKeyFrameFlag <= 0xFF);
    while (k > 0 && (index[std::size_t{k} * layout::kIndexEntrySize + layout::kEntryFlagsOffset] &
                     layout::kKeyFrameFlag) == 0) {
        --k;
    }
    return k;
}

}  // namespace zevr
