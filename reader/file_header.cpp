// The reader's GetFileHeader steps: the first 88 bytes, of which 84 become
// mainHeader, with the frame period worked out from them.
#include <algorithm>
#include <cstring>

#include "decoders/buffer_view.h"
#include "decoders/layout.h"
#include "decoders/main_header.h"
#include "reader/error_texts.h"
#include "reader/recording_reader.h"
#include "rma/guids.h"

namespace zevr {

void RecordingReader::StartFileHeader() {
    state = ReaderState::FileHeaderSeek;
    CallFile(FileCall::Seek, layout::kFileHeaderOffset);
}

void RecordingReader::ReadFileHeader() {
    state = ReaderState::FileHeaderRead;
    CallFile(FileCall::Read, layout::kFileHeaderReadSize);
}

void RecordingReader::FileHeaderArrived(rma::PN_RESULT status, rma::IRMABuffer* buffer) {
    // Ready first: the host may ask for the stream header from inside the answer.
    state = ReaderState::Ready;

    rma::RefPtr<rma::IRMAValues> header;
    services.classFactory->CreateInstance(rma::CLSID_IRMAValues, header.receiveVoid());
    if (!header) {
        services.formatResponse->FileHeaderReady(rma::PNR_OUTOFMEMORY, nullptr);
        return;
    }
    header->SetPropertyULONG32("StreamCount", 1);

    // A short read fills what it delivered; the rest of the main header is
    // zero, and such a file is refused.
    const Bytes delivered = bufferBytes(buffer);
    const std::size_t copied = std::min<std::size_t>(delivered.size(), layout::kMainHeaderSize);
    std::fill(std::begin(mainHeader), std::end(mainHeader), rma::UINT8{0});
    if (copied > 0) {
        std::memcpy(mainHeader, delivered.data(), copied);
    }
    framePeriodMs = framePeriod(decodeMainHeader(Bytes(mainHeader)).microSecPerFrame);

    if (copied == layout::kMainHeaderSize && isAcceptedMainHeader(Bytes(mainHeader))) {
        services.formatResponse->FileHeaderReady(status, header.get());
    } else {
        services.ReportError(rma::PNR_INVALID_FILE, texts::kInvalidFileFormat);
        services.formatResponse->FileHeaderReady(rma::PNR_INVALID_FILE, header.get());
    }
}  // the reader's reference on the header goes back here, after the answer

}  // namespace zevr
