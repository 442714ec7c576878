// GetStreamHeader (0): the stream header and the frame index, then the file
// positioned at the first frame chunk; only then the answer.
#include "decoders/buffer_view.h"
#include "decoders/frame_chunk.h"
#include "decoders/frame_index.h"
#include "decoders/layout.h"
#include "decoders/stream_header_values.h"
#include "plugin/recording_file_format.h"
#include "reader/error_texts.h"
#include "rma/guids.h"

namespace zevr {

void RecordingFileFormat::StartStreamHeader(const EventArgs&) {
    state = ReaderState::StreamHeaderSeek;
    CallFile(FileCall::Seek, layout::kStreamHeaderOffset);
}

void RecordingFileFormat::ReadStreamHeaderRegion(const EventArgs&) {
    state = ReaderState::StreamHeaderRead;
    CallFile(FileCall::Read, layout::kStreamHeaderReadSize);
}

void RecordingFileFormat::StreamHeaderArrived(const EventArgs& args) {
    // What an earlier stream header left is given back before anything new is stored.
    index.forget();
    streamHeader.reset();

    classFactory->CreateInstance(rma::CLSID_IRMAValues, streamHeader.receiveVoid());
    if (streamHeader) {
        frameCount = decodeMainHeader(Bytes(mainHeader)).totalFrames;
        SetStreamHeaderProperties();
    }

    const std::optional<UINT32> moviSize = moviListSize(bufferBytes(args.buffer));
    if (!moviSize) {
        EndWithoutIndex(rma::PNR_INVALID_FILE, texts::kNoIndex);
        return;
    }
    state = ReaderState::IndexSeek;
    CallFile(FileCall::Seek, layout::kMoviOrigin + *moviSize);
}

void RecordingFileFormat::SetStreamHeaderProperties() {
    const StreamHeaderValues values = computeStreamHeaderValues(decodeMainHeader(Bytes(mainHeader)));
    streamHeader->SetPropertyULONG32("StreamNumber", 0);
    streamHeader->SetPropertyULONG32("Duration", values.duration);
    streamHeader->SetPropertyULONG32("AvgBitRate", values.avgBitRate);
    streamHeader->SetPropertyULONG32("Preroll", values.preroll);
    streamHeader->SetPropertyULONG32("Width", values.width);
    streamHeader->SetPropertyULONG32("Height", values.height);

    rma::RefPtr<rma::IRMABuffer> mimeType;
    classFactory->CreateInstance(rma::CLSID_IRMABuffer, mimeType.receiveVoid());
    if (mimeType) {
        // The terminating zero byte is part of the text.
        mimeType->Set(reinterpret_cast<const UINT8*>(kStreamMimeType), sizeof kStreamMimeType);
        streamHeader->SetPropertyCString("MimeType", mimeType.get());
        mimeType.reset();
    }

    streamHeader->SetPropertyULONG32("MaxBitRate", values.avgBitRate);
    streamHeader->SetPropertyULONG32("MaxPacketSize", kMaxPacketSize);
    streamHeader->SetPropertyULONG32("AvgPacketSize", kMaxPacketSize);
}

void RecordingFileFormat::ReadIndexChunk(const EventArgs&) {
    state = ReaderState::IndexChunkRead;
    CallFile(FileCall::Read, layout::kIndexChunkHeaderSize);
}

void RecordingFileFormat::IndexChunkArrived(const EventArgs& args) {
    const std::optional<IndexChunkHeader> header = decodeIndexChunkHeader(bufferBytes(args.buffer));
    if (!header || !header->isIndex) {
        EndWithoutIndex(rma::PNR_INVALID_FILE, texts::kNoIndex);
        return;
    }
    state = ReaderState::IndexRead;
    CallFile(FileCall::Read, header->bodyLength);
}

void RecordingFileFormat::IndexArrived(const EventArgs& args) {
    if (args.buffer == nullptr) {
        EndWithoutIndex(rma::PNR_INVALID_FILE, texts::kNoIndex);
        return;
    }
    classFactory->CreateInstance(rma::CLSID_IRMAValues, index.indexHolder.receiveVoid());
    if (!index.indexHolder) {
        EndWithoutIndex(rma::PNR_OUTOFMEMORY, texts::kNoIndexObject);
        return;
    }
    // The holder's own reference keeps the delivered buffer alive; the
    // reader holds the one that fetching it back returns.
    index.indexHolder->SetPropertyBuffer("Index", args.buffer);
    index.indexHolder->GetPropertyBuffer("Index", *index.indexBuffer.receive());
    if (!index.indexBuffer) {
        EndWithoutIndex(rma::PNR_OUTOFMEMORY, texts::kNoIndexObject);
        return;
    }
    index.useEntries(bufferBytes(index.indexBuffer.get()));

    // The file goes back to frame 0, and delivery with it: a stream header
    // read again in the middle of the stream, or for another file, must
    // not deliver frame 0's bytes under the number and time of the frame
    // that was next.
    frameNumber = 0;
    packetTime = 0;
    restartFrame = false;
    state = ReaderState::FirstFrameSeek;
    CallFile(FileCall::Seek, layout::kFirstFrameOffset);
}

void RecordingFileFormat::AnswerStreamHeader(const EventArgs& args) {
    state = ReaderState::Ready;
    // Without a property set there is no stream header to report success with.
    formatResponse->StreamHeaderReady(streamHeader ? args.status : rma::PNR_OUTOFMEMORY, streamHeader.get());
}

// Both index failures end the stream; the reader is Ready and holds no
// index before StreamDone, and the waiting GetStreamHeader then gets its
// answer with the failure's code.
void RecordingFileFormat::EndWithoutIndex(PN_RESULT code, const char* text) {
    ReportError(code, text);
    index.forget();
    state = ReaderState::Ready;
    packetTime = 0;
    // Kept alive across StreamDone, inside which the host may Close.
    const auto response = rma::RefPtr<rma::IRMAFormatResponse>::retain(formatResponse.get());
    const auto header = rma::RefPtr<rma::IRMAValues>::retain(streamHeader.get());
    response->StreamDone(0);
    response->StreamHeaderReady(code, header.get());
}

}  // namespace zevr
