// The reader's GetStreamHeader (0) steps: the stream header and the frame
// index, then the file positioned at the first frame chunk; only then the
// answer.
#include "decoders/buffer_view.h"
#include "decoders/frame_chunk.h"
#include "decoders/frame_index.h"
#include "decoders/layout.h"
#include "decoders/stream_header_values.h"
#include "reader/error_texts.h"
#include "reader/recording_reader.h"
#include "rma/guids.h"

namespace zevr {

void RecordingReader::StartStreamHeader() {
    state = ReaderState::StreamHeaderSeek;
    CallFile(FileCall::Seek, layout::kStreamHeaderOffset);
}

void RecordingReader::ReadStreamHeaderRegion() {
    state = ReaderState::StreamHeaderRead;
    CallFile(FileCall::Read, layout::kStreamHeaderReadSize);
}

void RecordingReader::StreamHeaderArrived(rma::IRMABuffer* buffer) {
    // What an earlier stream header left is given back before anything new is stored.
    index.forget();
    streamHeader.reset();

    services.classFactory->CreateInstance(rma::CLSID_IRMAValues, streamHeader.receiveVoid());
    if (streamHeader) {
        frameCount = decodeMainHeader(Bytes(mainHeader)).totalFrames;
        SetStreamHeaderProperties();
    }

    const std::optional<rma::UINT32> moviSize = moviListSize(bufferBytes(buffer));
    if (!moviSize) {
        EndWithoutIndex(rma::PNR_INVALID_FILE, texts::kNoIndex);
        return;
    }
    state = ReaderState::IndexSeek;
    CallFile(FileCall::Seek, layout::kMoviOrigin + *moviSize);
}

void RecordingReader::SetStreamHeaderProperties() {
    const StreamHeaderValues values = computeStreamHeaderValues(decodeMainHeader(Bytes(mainHeader)));
    streamHeader->SetPropertyULONG32("StreamNumber", 0);
    streamHeader->SetPropertyULONG32("Duration", values.duration);
    streamHeader->SetPropertyULONG32("AvgBitRate", values.avgBitRate);
    streamHeader->SetPropertyULONG32("Preroll", values.preroll);
    streamHeader->SetPropertyULONG32("Width", values.width);
    streamHeader->SetPropertyULONG32("Height", values.height);

    rma::RefPtr<rma::IRMABuffer> mimeType;
    services.classFactory->CreateInstance(rma::CLSID_IRMABuffer, mimeType.receiveVoid());
    if (mimeType) {
        // The terminating zero byte is part of the text.
        mimeType->Set(reinterpret_cast<const rma::UINT8*>(kStreamMimeType), sizeof kStreamMimeType);
        streamHeader->SetPropertyCString("MimeType", mimeType.get());
        mimeType.reset();
    }

    streamHeader->SetPropertyULONG32("MaxBitRate", values.avgBitRate);
    streamHeader->SetPropertyULONG32("MaxPacketSize", kMaxPacketSize);
    streamHeader->SetPropertyULONG32("AvgPacketSize", kMaxPacketSize);
}

void RecordingReader::ReadIndexChunk() {
    state = ReaderState::IndexChunkRead;
    CallFile(FileCall::Read, layout::kIndexChunkHeaderSize);
}

void RecordingReader::IndexChunkArrived(rma::IRMABuffer* buffer) {
    const std::optional<IndexChunkHeader> header = decodeIndexChunkHeader(bufferBytes(buffer));
    if (!header || !header->isIndex) {
        EndWithoutIndex(rma::PNR_INVALID_FILE, texts::kNoIndex);
        return;
    }
    state = ReaderState::IndexRead;
    CallFile(FileCall::Read, header->bodyLength);
}

void RecordingReader::IndexArrived(rma::IRMABuffer* buffer) {
    if (buffer == nullptr) {
        EndWithoutIndex(rma::PNR_INVALID_FILE, texts::kNoIndex);
        return;
    }
    services.classFactory->CreateInstance(rma::CLSID_IRMAValues, index.indexHolder.receiveVoid());
    if (!index.indexHolder) {
        EndWithoutIndex(rma::PNR_OUTOFMEMORY, texts::kNoIndexObject);
        return;
    }
    // The holder's own reference keeps the delivered buffer alive; the
    // reader holds the one that fetching it back returns.
    index.indexHolder->SetPropertyBuffer("Index", buffer);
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
    owner.DeliverFromFirstFrame();
    state = ReaderState::FirstFrameSeek;
    CallFile(FileCall::Seek, layout::kFirstFrameOffset);
}

void RecordingReader::AnswerStreamHeader(rma::PN_RESULT status) {
    state = ReaderState::Ready;
    // Without a property set there is no stream header to report success with.
    services.formatResponse->StreamHeaderReady(streamHeader ? status : rma::PNR_OUTOFMEMORY,
                                               streamHeader.get());
}

// Both index failures end the stream; the reader is Ready and holds no
// index before StreamDone, and the waiting GetStreamHeader then gets its
// answer with the failure's code.
void RecordingReader::EndWithoutIndex(rma::PN_RESULT code, const char* text) {
    services.ReportError(code, text);
    index.forget();
    state = ReaderState::Ready;
    owner.StopPacketClock();
    // Kept alive across StreamDone, inside which the host may Close.
    const auto response = rma::RefPtr<rma::IRMAFormatResponse>::retain(services.formatResponse.get());
    const auto header = rma::RefPtr<rma::IRMAValues>::retain(streamHeader.get());
    response->StreamDone(0);
    response->StreamHeaderReady(code, header.get());
}

}  // namespace zevr
