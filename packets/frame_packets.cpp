// Packet delivery's GetPacket (0) steps: each frame chunk is read whole,
// held by reference (packets/held_frame.h) and cut into fragments of at most
// 500 bytes, one packet per request. A frame's bytes come in FrameArrived,
// from the component's ReadDone (plugin/transitions.cpp), and each fragment
// goes out in DeliverFragment's PacketReady.
#include <algorithm>
#include <cstring>

#include "decoders/buffer_view.h"
#include "decoders/frame_chunk.h"
#include "decoders/frame_index.h"
#include "decoders/layout.h"
#include "packets/error_texts.h"
#include "packets/fragment_header.h"
#include "packets/frame_packets.h"
#include "rma/guids.h"

namespace zevr {

// Serves a GetPacket in Ready. Frames without payload that complete inside
// the Read call are passed over here, in the loop, so that a run of them
// never deepens the stack.
void FramePackets::ReadNextFrame(RecordingReader& reader) {
    for (;;) {
        if (frameNumber >= reader.deliverableFrames()) {
            packetTime = 0;
            reader.services.formatResponse->StreamDone(0);
            return;
        }
        // frameNumber is below the whole entries held, so the entry is there.
        const std::optional<rma::UINT32> readSize =
            frameReadSize(*entryChunkLength(reader.index.bytes(), frameNumber));
        if (!readSize) {
            EndStream(reader, rma::PNR_INVALID_FILE, texts::kInvalidPacket);
            return;
        }
        // The frame's own time. It is the sum the clock has kept, but a
        // failure that ended the stream set the clock to 0 and left the
        // frame number: delivery resumes at this frame's time, so that no
        // two frames of a recording carry the same one.
        packetTime = reader.framePeriodMs * frameNumber;
        if (restartFrame) {
            restartFrame = false;
            repositioning = true;
            reader.state = ReaderState::FrameRead;
            reader.CallFile(FileCall::Seek,
                            layout::kMoviOrigin + indexEntry(reader.index.bytes(), frameNumber)->chunkOffset);
            return;
        }
        reader.state = ReaderState::FrameRead;
        const bool outerRead = insideFrameRead;
        insideFrameRead = true;
        passedOverFrame = false;
        // The number the file call gives this read.
        const rma::UINT32 readSerial = reader.fileCalls.callSerial + 1;
        // False when the host let go of the component inside the call.
        if (!reader.CallFile(FileCall::Read, *readSize)) {
            return;
        }
        insideFrameRead = outerRead;
        // Read on only when this read brought an empty frame and nothing was
        // started after it: the GetPacket that started the read still waits.
        const bool readOn = passedOverFrame && reader.fileCalls.callSerial == readSerial &&
                            reader.state == ReaderState::Ready && reader.services.held(HostServices::kAll);
        passedOverFrame = false;
        if (!readOn) {
            return;
        }
    }
}

void FramePackets::FrameArrived(RecordingReader& reader, rma::PN_RESULT status, rma::IRMABuffer* buffer) {
    if (status != rma::PNR_OK) {
        EndStream(reader, rma::PNR_INVALID_FILE, texts::kPacketReadFailed);
        return;
    }
    const Bytes chunk = bufferBytes(buffer);
    const std::optional<rma::UINT32> kind = frameChunkKind(chunk);
    if (!kind) {
        EndStream(reader, rma::PNR_INVALID_FILE, texts::kInvalidPacket);
        return;
    }
    const auto payloadLength = static_cast<rma::UINT32>(chunk.size() - layout::kFrameChunkHeaderSize);
    const std::optional<rma::UINT16> count = fragmentCountFor(payloadLength);
    if (!count) {
        EndStream(reader, rma::PNR_INVALID_FILE, texts::kInvalidPacket);
        return;
    }

    heldFrame.hold(buffer, *kind, chunk.subspan(layout::kFrameChunkHeaderSize), *count);
    reader.state = ReaderState::Fragmenting;

    if (heldFrame.bytesLeft > 0) {
        SendNextFragment(reader);  // answers the GetPacket that started the read
        return;
    }
    // A frame without payload has no fragment to send: it ends at once and
    // delivery goes on with the next frame for the same GetPacket.
    EndOfFrame(reader);
    if (insideFrameRead) {
        passedOverFrame = true;
        return;
    }
    ReadNextFrame(reader);
}

// The file is back at the dropped frame's chunk. A seek that failed leaves
// the file anywhere: reading on would deliver another chunk's bytes as this
// frame's, so the stream ends as for a failed frame read and the next
// GetPacket (0) seeks again.
void FramePackets::FrameChunkReached(RecordingReader& reader, rma::PN_RESULT status) {
    repositioning = false;
    if (status != rma::PNR_OK) {
        restartFrame = true;
        EndStream(reader, rma::PNR_INVALID_FILE, texts::kPacketReadFailed);
        return;
    }
    ReadNextFrame(reader);
}

// Takes the fragment's reference from the caller and gives it back once the
// packet holds the fragment, or when no packet can be had.
inline void FramePackets::DeliverFragment(RecordingReader& reader, rma::RefPtr<rma::IRMABuffer>& fragment,
                                          bool last) {
    rma::RefPtr<rma::IRMAPacket> packet;
    reader.services.classFactory->CreateInstance(rma::CLSID_IRMAPacket, packet.receiveVoid());
    if (!packet) {
        fragment.reset();
        AbandonFrame(reader);
        return;
    }
    constexpr rma::UINT16 kStream = 0;
    constexpr rma::UINT8 kAsmFlags = 1;
    constexpr rma::UINT16 kAsmRule = 0;
    packet->Set(fragment.get(), packetTime, kStream, kAsmFlags, kAsmRule);
    fragment.reset();  // the packet holds it now
    if (last) {
        EndOfFrame(reader);
    }
    reader.services.formatResponse->PacketReady(rma::PNR_OK, packet.get());
}  // the packet's creation reference goes back after the answer

void FramePackets::SendNextFragment(RecordingReader& reader) {
    HeldFrame& frame = heldFrame;
    const rma::UINT32 n = std::min(frame.bytesLeft, kFragmentPayloadMax);
    const rma::UINT32 size = n + kFragmentHeaderSize;

    rma::RefPtr<rma::IRMABuffer> fragment;
    reader.services.classFactory->CreateInstance(rma::CLSID_IRMABuffer, fragment.receiveVoid());
    rma::UINT8* out = nullptr;
    if (fragment) {
        fragment->SetSize(size);
        out = fragment->GetBuffer();
        // A buffer that could not grow holds fewer bytes than the fragment.
        if (fragment->GetSize() < size) {
            out = nullptr;
        }
    }
    if (out == nullptr) {
        fragment.reset();
        AbandonFrame(reader);
        return;
    }

    FragmentHeader header;
    header.uncompressed = frame.uncompressedFrame != 0 ? 1 : 0;
    header.fragmentCount = frame.fragmentCount;
    header.fragmentNumber = frame.fragmentNumber;
    header.frameNumber = frameNumber;
    encodeFragmentHeader(header, std::span<rma::UINT8, kFragmentHeaderSize>(out, kFragmentHeaderSize));
    std::memcpy(out + kFragmentHeaderSize, frame.fragmentCursor, n);

    // Every held-frame field moves on before the fragment goes out.
    ++frame.fragmentNumber;
    frame.fragmentCursor += n;
    frame.bytesLeft -= n;
    DeliverFragment(reader, fragment, frame.bytesLeft == 0);
}

// The last fragment's packet already carries the frame's time.
inline void FramePackets::EndOfFrame(RecordingReader& reader) {
    reader.state = ReaderState::Ready;
    ++frameNumber;
    packetTime += reader.framePeriodMs;
    heldFrame.release();
}

// No fragment buffer or packet could be made: the frame is dropped whole and
// the stream ends, leaving frameNumber on it so that the next GetPacket (0)
// starts it again, from its own chunk.
void FramePackets::AbandonFrame(RecordingReader& reader) {
    restartFrame = true;
    heldFrame.release();
    reader.state = ReaderState::Ready;
    packetTime = 0;
    reader.services.formatResponse->StreamDone(0);
}

void FramePackets::EndStream(RecordingReader& reader, rma::PN_RESULT code, const char* text) {
    reader.services.ReportError(code, text);
    reader.state = ReaderState::Ready;
    packetTime = 0;
    reader.services.formatResponse->StreamDone(0);
}

}  // namespace zevr
