// The fields of the 84-byte main header, and the test that admits a file.
#pragma once

#include "decoders/byte_order.h"
#include "decoders/layout.h"

namespace zevr {

// Every reader of the main header gets 0 for a field the bytes do not cover.
struct MainHeaderFields {
    rma::UINT32 riffSize = 0;
    rma::UINT32 microSecPerFrame = 0;
    rma::UINT32 totalFrames = 0;
    rma::UINT32 width = 0;
    rma::UINT32 height = 0;
    rma::UINT32 preroll = 0;
};

MainHeaderFields decodeMainHeader(Bytes mainHeader) noexcept;

// The signature "ZVR " at 72 and a version not above 1.0 at 76 and 77.
bool hasRecordingSignature(Bytes mainHeader) noexcept;
bool isAcceptedVersion(rma::UINT8 major, rma::UINT8 minor) noexcept;
bool isAcceptedMainHeader(Bytes mainHeader) noexcept;

// Milliseconds per frame, remainder dropped: the one time step per frame.
constexpr rma::UINT32 framePeriod(rma::UINT32 microSecPerFrame) noexcept {
    return microSecPerFrame / 1000;
}

}  // namespace zevr
