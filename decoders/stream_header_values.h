// The numbers of the stream header, computed from the main header in
// unsigned 32-bit arithmetic, each division truncated before the next step.
#pragma once

#include "decoders/main_header.h"

namespace zevr {

inline constexpr const char kStreamMimeType[] = "application/x-zevrolan_video";

struct StreamHeaderValues {
    rma::UINT32 duration = 0;
    rma::UINT32 avgBitRate = 0;
    rma::UINT32 preroll = 0;
    rma::UINT32 width = 0;
    rma::UINT32 height = 0;
};

StreamHeaderValues computeStreamHeaderValues(const MainHeaderFields& fields) noexcept;

}  // namespace zevr
