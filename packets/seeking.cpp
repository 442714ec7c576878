// Seek: delivery restarts at the key frame at or before the requested time.
#include "decoders/frame_index.h"
#include "decoders/key_frame_search.h"
#include "decoders/layout.h"
#include "plugin/recording_file_format.h"

namespace zevr {

// Taken in every state. Refused, changing nothing, when the search cannot
// start on an entry of the index: no index held, no frame to deliver, or a
// frame period of 0.
PN_RESULT RecordingFileFormat::Seek(UINT32 time) {
    if (!ServicesHeld(kAll) || !index.indexBuffer) {
        return rma::PNR_UNEXPECTED;
    }
    const UINT32 period = framePeriodMs;
    const std::optional<UINT32> target = targetFrame(time, period);
    if (!target) {
        return rma::PNR_UNEXPECTED;
    }
    const std::optional<UINT32> keyFrame =
        findKeyFrame(index.bytes(), index.deliverableFrames(frameCount), *target);
    if (!keyFrame) {
        return rma::PNR_UNEXPECTED;
    }
    const UINT32 chunkOffset = indexEntry(index.bytes(), *keyFrame)->chunkOffset;

    NoteDisplacedOperation();
    restartFrame = false;
    repositioning = false;
    // The rest of a held frame is not sent; its reference goes back now.
    heldFrame.release();

    packetTime = period * *keyFrame;
    frameNumber = *keyFrame;
    state = ReaderState::KeyFrameSeek;
    CallFile(FileCall::Seek, layout::kMoviOrigin + chunkOffset);
    return rma::PNR_OK;
}

void RecordingFileFormat::AnswerSeek(const EventArgs& args) {
    state = ReaderState::Ready;
    formatResponse->SeekDone(args.status);
}

}  // namespace zevr
