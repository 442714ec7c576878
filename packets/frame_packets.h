// Packet delivery: the frame number and the packet clock, the held frame,
// and the reads and seeks that bring the frame chunks. Each GetPacket (0)
// either reads the next chunk whole, through the reader's file calls, or
// cuts the next fragment of the held frame; a Seek moves delivery to a key
// frame. It builds on the reader (reader/recording_reader.h): each step is
// handed the reader, whose state, host services, frame index and file calls
// it uses, since the component holds both side by side.
//
// Where each step is: the frame read and the fragments in
// packets/frame_packets.cpp, seeking in packets/seeking.cpp.
#pragma once

#include "packets/held_frame.h"
#include "reader/recording_reader.h"
#include "rma/buffer.h"
#include "rma/ref_ptr.h"

namespace zevr {

class FramePackets {
public:
    // --- frames and fragments (packets/frame_packets.cpp) ---
    // Serves a GetPacket in Ready: the next frame chunk is read, or the
    // stream ends after the last frame.
    void ReadNextFrame(RecordingReader& reader);
    void FrameArrived(RecordingReader& reader, rma::PN_RESULT status, rma::IRMABuffer* buffer);
    void FrameChunkReached(RecordingReader& reader, rma::PN_RESULT status);
    void SendNextFragment(RecordingReader& reader);

    // --- seeking (packets/seeking.cpp) ---
    rma::PN_RESULT Seek(RecordingReader& reader, rma::UINT32 time);
    void AnswerSeek(RecordingReader& reader, rma::PN_RESULT status);

    // InitFileFormat and Close: no dropped frame waits to be read again.
    void ForgetDroppedFrame() noexcept {
        restartFrame = false;
        repositioning = false;
    }
    // The file is back at frame 0, and delivery with it.
    void DeliverFromFirstFrame() noexcept {
        frameNumber = 0;
        packetTime = 0;
        restartFrame = false;
    }

    rma::UINT32 packetTime = 0;
    rma::UINT32 frameNumber = 0;
    HeldFrame heldFrame;
    // A frame dropped for want of a fragment buffer or packet leaves the file
    // past its chunk: the next frame read first seeks back to it, and the
    // seek's completion comes in FrameRead while repositioning is set.
    bool restartFrame = false;
    bool repositioning = false;

private:
    inline void DeliverFragment(RecordingReader& reader, rma::RefPtr<rma::IRMABuffer>& fragment, bool last);
    inline void EndOfFrame(RecordingReader& reader);
    void AbandonFrame(RecordingReader& reader);
    void EndStream(RecordingReader& reader, rma::PN_RESULT code, const char* text);

    // Passing over empty frames without recursion: while a frame read's Read
    // call is on the stack, a frame without payload that completes inside it
    // only raises passedOverFrame, and the loop around Read reads on if
    // nothing else was started since.
    bool insideFrameRead = false;
    bool passedOverFrame = false;
};

}  // namespace zevr
