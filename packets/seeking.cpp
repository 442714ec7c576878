// Packet delivery's Seek: delivery restarts at the key frame at or before
// the requested time.
#include "decoders/frame_index.h"
#include "decoders/key_frame_search.h"
#include "decoders/layout.h"
#include "packets/frame_packets.h"

namespace zevr {

// Taken in every state. Refused, changing nothing, when the search cannot
// start on an entry of the index: no index held, no frame to deliver, or a
// frame period of 0.
rma::PN_RESULT FramePackets::Seek(RecordingReader& reader, rma::UINT32 time) {
    if (!reader.services.held(HostServices::kAll) || !reader.index.indexBuffer) {
        return rma::PNR_UNEXPECTED;
    }
    const rma::UINT32 period = reader.framePeriodMs;
    const std::optional<rma::UINT32> target = targetFrame(time, period);
    if (!target) {
        return rma::PNR_UNEXPECTED;
    }
    const std::optional<rma::UINT32> keyFrame =
        findKeyFrame(reader.index.bytes(), reader.deliverableFrames(), *target);
    if (!keyFrame) {
        return rma::PNR_UNEXPECTED;
    }
    const rma::UINT32 chunkOffset = indexEntry(reader.index.bytes(), *keyFrame)->chunkOffset;

    reader.NoteDisplacedOperation();
    restartFrame = false;
    repositioning = false;
    // The rest of a held frame is not sent; its reference goes back now.
    heldFrame.release();

    packetTime = period * *keyFrame;
    frameNumber = *keyFrame;
    reader.state = ReaderState::KeyFrameSeek;
    reader.CallFile(FileCall::Seek, layout::kMoviOrigin + chunkOffset);
    return rma::PNR_OK;
}

void FramePackets::AnswerSeek(RecordingReader& reader, rma::PN_RESULT status) {
    reader.state = ReaderState::Ready;
    reader.services.formatResponse->SeekDone(status);
}

}  // namespace zevr
