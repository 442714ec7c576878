// The requests that are taken in every state, outside the transition table:
// InitFileFormat and Close, which the reader serves, and Seek, which packet
// delivery serves. Each first clears what packet delivery keeps of a
// dropped frame, since neither the new file nor a closed one has it.
#include "plugin/recording_file_format.h"

namespace zevr {

// The references of an earlier InitFileFormat are given back before the
// new ones are stored.
PN_RESULT RecordingFileFormat::InitFileFormat(rma::IUnknown* /*request*/, rma::IRMAFormatResponse* response,
                                              rma::IRMAFileObject* file) {
    packets.ForgetDroppedFrame();
    reader.Open(response, file);
    return rma::PNR_OK;
}

PN_RESULT RecordingFileFormat::Seek(UINT32 time) {
    return packets.Seek(reader, time);
}

// Also with a file operation outstanding. The reader gives back what it
// holds, in the order of the fields, and the held frame goes last: nothing
// may point into a frame that has been given back.
PN_RESULT RecordingFileFormat::Close() {
    packets.ForgetDroppedFrame();
    reader.Close();
    packets.heldFrame.release();
    return rma::PNR_OK;
}

}  // namespace zevr
