// The single file operation outstanding, and the host request it serves.
#pragma once

#include "rma/types.h"

namespace zevr {

enum class ReaderState : rma::UINT32 {
    Ready = 0,             // nothing outstanding
    InitPending = 1,       // InitFileFormat: Init
    FileHeaderSeek = 2,    // GetFileHeader: Seek 0
    FileHeaderRead = 3,    // GetFileHeader: Read 88
    StreamHeaderSeek = 4,  // GetStreamHeader: Seek 88
    StreamHeaderRead = 5,  // GetStreamHeader: Read 1960
    IndexSeek = 6,         // GetStreamHeader: Seek 2044 + movi list size
    IndexChunkRead = 7,    // GetStreamHeader: Read 8, the index chunk header
    IndexRead = 8,         // GetStreamHeader: Read the index body
    FirstFrameSeek = 9,    // GetStreamHeader: Seek 2048
    FrameRead = 10,        // GetPacket: Read one frame chunk
    KeyFrameSeek = 11,     // Seek: Seek to the key frame's chunk
    Fragmenting = 12,      // a frame is held and cut into fragments
};

}  // namespace zevr
