#include "stream_end_check.h"

#include <cstdint>

namespace zevr::player {

std::string earlyEndText(const EarlyEnd& end) {
    return "Stream ended at " + std::to_string(end.endedAt) + " ms of the " + std::to_string(end.duration) +
           " ms the stream header announces";
}

std::optional<rma::UINT32> StreamEndCheck::frameStep() const {
    if (step_) {
        return step_;
    }
    // One frame alone still shows its time per frame when it is not frame 0:
    // the clock starts at 0 with frame 0.
    if (last_ && last_->number > 0) {
        return last_->time / last_->number;
    }
    return std::nullopt;
}

std::optional<EarlyEnd> StreamEndCheck::streamDone() const {
    if (!duration_) {
        return std::nullopt;
    }
    const std::optional<rma::UINT32> step = frameStep();
    std::uint64_t endedAt = 0;
    if (last_) {
        // Frame 0 alone shows no step: it may last the whole duration, as in
        // a recording of one frame, so nothing can be said against it.
        if (!step) {
            return std::nullopt;
        }
        endedAt = std::uint64_t{last_->time} + *step;
    } else {
        // Nothing delivered: the stream got no further than where delivery
        // was to start. After a seek that is the key frame at or before the
        // time asked for, so the time asked for never overstates the gap.
        endedAt = restartTime_.value_or(0);
    }
    if (endedAt >= *duration_) {
        return std::nullopt;
    }
    return EarlyEnd{static_cast<rma::UINT32>(endedAt), *duration_, step};
}

}  // namespace zevr::player
