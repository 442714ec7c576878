// Whether a stream ended before the time its stream header announces. The
// host knows the recording only through the packets: the frame step is the
// time between consecutive frames as their packets carry it, and the stream
// got as far as the end of the last frame delivered.
#pragma once

#include <optional>
#include <string>

#include "rma/types.h"

namespace zevr::player {

struct EarlyEnd {
    rma::UINT32 endedAt = 0;               // milliseconds: where the frames delivered end
    rma::UINT32 duration = 0;              // the stream header's "Duration"
    std::optional<rma::UINT32> frameStep;  // empty when no frame showed one
};

// "Stream ended at 12480 ms of the 20000 ms the stream header announces"
std::string earlyEndText(const EarlyEnd& end);

class StreamEndCheck {
public:
    void announce(rma::UINT32 duration) { duration_ = duration; }
    // Delivery starts again at the key frame at or before `requestedTime`;
    // the frame before the seek and the frame after it are not consecutive.
    void seekDone(rma::UINT32 requestedTime) {
        restartTime_ = requestedTime;
        last_.reset();
    }
    // Once a frame: written into the caller.
    void frame(rma::UINT32 frameNumber, rma::UINT32 time) {
        // Frames the module passes over (chunks without payload) leave gaps
        // in the numbers: the step is the time per frame number. Frames that
        // do not move forward in both say nothing about it.
        if (last_ && frameNumber > last_->number && time >= last_->time) {
            step_ = (time - last_->time) / (frameNumber - last_->number);
        }
        last_ = Shown{frameNumber, time};
    }

    // Asked when the stream has ended: set when the frames delivered end
    // more than a frame step before the announced duration.
    std::optional<EarlyEnd> streamDone() const;

    std::optional<rma::UINT32> frameStep() const;

private:
    struct Shown {
        rma::UINT32 number = 0;
        rma::UINT32 time = 0;
    };

    std::optional<rma::UINT32> duration_;
    std::optional<rma::UINT32> restartTime_;  // the time the latest seek asked for
    std::optional<Shown> last_;               // the latest frame since delivery started
    std::optional<rma::UINT32> step_;         // measured between consecutive frames
};

}  // namespace zevr::player
