// The stream header's duration, bit rate, preroll and picture size.
#include "decoders/stream_header_values.h"

namespace zevr {

StreamHeaderValues computeStreamHeaderValues(const MainHeaderFields& fields) noexcept {
    StreamHeaderValues values;
    values.duration = framePeriod(fields.microSecPerFrame) * fields.totalFrames;
    // A recording shorter than a second still divides by one second, not by 0.
    rma::UINT32 wholeSeconds = (values.duration + fields.preroll) / 1000;
    if (wholeSeconds == 0) {
        wholeSeconds = 1;
    }
    values.avgBitRate = (fields.riffSize / wholeSeconds) * 8;
    values.preroll = fields.preroll;
    values.width = fields.width;
    values.height = fields.height;
    return values;
}

}  // namespace zevr
