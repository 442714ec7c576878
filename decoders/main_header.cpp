// Decoding the main header's fields, and the signature and version test.
#include "decoders/main_header.h"

namespace zevr {

namespace {
rma::UINT32 fieldOrZero(Bytes bytes, rma::UINT32 offset) noexcept {
    return readU32(bytes, offset).value_or(0);
}
}  // namespace

// Offsets count from the start of the file, so the span must begin there. Neither signature nor
// version is tested here, and a short span gives zeros that look like real values.
MainHeaderFields decodeMainHeader(Bytes mainHeader) noexcept {
    MainHeaderFields fields;
    fields.riffSize = fieldOrZero(mainHeader, layout::kRiffSizeOffset);
    fields.microSecPerFrame = fieldOrZero(mainHeader, layout::kMicroSecPerFrameOffset);
    fields.totalFrames = fieldOrZero(mainHeader, layout::kTotalFramesOffset);
    fields.width = fieldOrZero(mainHeader, layout::kWidthOffset);
    fields.height = fieldOrZero(mainHeader, layout::kHeightOffset);
    fields.preroll = fieldOrZero(mainHeader, layout::kPrerollOffset);
    return fields;
}

bool hasRecordingSignature(Bytes mainHeader) noexcept {
    return hasFourCC(mainHeader, layout::kSignatureOffset, "ZVR ");
}

bool isAcceptedVersion(rma::UINT8 major, rma::UINT8 minor) noexcept {
    // Major 0 passes with any minor, major 1 only with minor 0: 0.9 and 1.0 are accepted, 1.1 and
    // 2.0 are not.
    return major == 0 || (major == 1 && minor == 0);
}

bool isAcceptedMainHeader(Bytes mainHeader) noexcept {
    // The size test must come before the version bytes are indexed, because a span does not check
    // its subscripts. The signature test alone proves only 76 bytes, and the version stands at 76
    // and 77.
    if (!fitsIn(mainHeader.size(), 0, layout::kMainHeaderSize) || !hasRecordingSignature(mainHeader)) {
        return false;
    }
    return isAcceptedVersion(mainHeader[layout::kVersionMajorOffset],
                             mainHeader[layout::kVersionMinorOffset]);
}

}  // namespace zevr
