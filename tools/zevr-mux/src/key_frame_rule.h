#pragma once

#include <string>

#include "avi_headers.h"
#include "bytes.h"
#include "h264_nal.h"

namespace zevr::mux {

// How a frame of a stream without a usable index is known to be a key frame.
enum class KeyFrameTest {
    EveryFrame,     // intra-only codecs: JPEG family, uncompressed and raw pictures, lossless intra codecs
    IntraVop,       // MPEG-4 Part 2: the frame's VOP is an I-VOP
    IdrSlice,       // H.264: the frame holds an IDR slice
    FirstFrameOnly  // a codec whose frames zevr-mux cannot read
};

// The codec of a video stream: the format's biCompression, else the stream
// header's handler. BI_RGB (0) and BI_BITFIELDS (3) are uncompressed pictures.
FourCC codecOf(const StreamEntry& stream);

// FourCCs are matched without regard to case: "xvid" and "XVID" are one codec.
KeyFrameTest keyFrameTestOf(FourCC codec);

// The codec's name for messages: its FourCC, or the kind of uncompressed picture.
std::string codecName(FourCC codec);

// Decides key frames from the frames' own data.
class KeyFrameJudge {
public:
    KeyFrameJudge() = default;  // knows no codec: only the first frame is a key frame
    static KeyFrameJudge forStream(const StreamEntry& stream);

    KeyFrameTest test() const { return test_; }
    // `uncompressedChunk`: the frame came in a "##db" chunk, an uncompressed picture.
    bool isKeyFrame(Bytes frame, bool uncompressedChunk) const;

private:
    KeyFrameJudge(KeyFrameTest test, NalFraming framing) : test_(test), framing_(framing) {}

    KeyFrameTest test_ = KeyFrameTest::FirstFrameOnly;
    NalFraming framing_;
};

}  // namespace zevr::mux
