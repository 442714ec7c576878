// GetFileHeader: the first 88 bytes, of which 84 become the main header.
#include <algorithm>
#include <cstring>

#include "decoders/buffer_view.h"
#include "decoders/layout.h"
#include "decoders/main_header.h"
#include "plugin/recording_file_format.h"
#include "reader/error_texts.h"
#include "rma/guids.h"

namespace zevr {

void RecordingFileFormat::StartFileHeader(const EventArgs&) {
    state = ReaderState::FileHeaderSeek;
    CallFile(FileCall::Seek, layout::kFileHeaderOffset);
}

void RecordingFileFormat::ReadFileHeader(const EventArgs&) {
    state = ReaderState::FileHeaderRead;
    CallFile(FileCall::Read, layout::kFileHeaderReadSize);
}

void RecordingFileFormat::FileHeaderArrived(const EventArgs& args) {
    // Ready first: the host may ask for the stream header from inside the answer.
    state = ReaderState::Ready;

    rma::RefPtr<rma::IRMAValues> header;
    classFactory->CreateInstance(rma::CLSID_IRMAValues, header.receiveVoid());
    if (!header) {
        formatResponse->FileHeaderReady(rma::PNR_OUTOFMEMORY, nullptr);
        return;
    }
    header->SetPropertyULONG32("StreamCount", 1);

    // A short read fills what it delivered; the rest of the main header is
    // zero, and such a file is refused.
    const Bytes delivered = bufferBytes(args.buffer);
    const std::size_t copied = std::min<std::size_t>(delivered.size(), layout::kMainHeaderSize);
    std::fill(std::begin(mainHeader), std::end(mainHeader), UINT8{0});
    if (copied > 0) {
        std::memcpy(mainHeader, delivered.data(), copied);
    }
    framePeriodMs = framePeriod(decodeMainHeader(Bytes(mainHeader)).microSecPerFrame);

    if (copied == layout::kMainHeaderSize && isAcceptedMainHeader(Bytes(mainHeader))) {
        formatResponse->FileHeaderReady(args.status, header.get());
    } else {
        ReportError(rma::PNR_INVALID_FILE, texts::kInvalidFileFormat);
        formatResponse->FileHeaderReady(rma::PNR_INVALID_FILE, header.get());
    }
}  // the reader's reference on the header goes back here, after the answer

}  // namespace zevr
