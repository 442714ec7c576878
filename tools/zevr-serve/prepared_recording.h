// Everything decided about a requested recording before its media is made:
// whether the path names a file inside the folder, whether the module reads
// it, whether a payload here carries its codec and, for MJPEG, whether the
// first frame is one the JPEG payload can carry. A refusal carries the RTSP
// status to answer with and the reason for the log; nothing outside the
// folder is opened on the way.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "folder_guard.h"
#include "recording_session.h"
#include "rma/entry.h"
#include "rtp_payload.h"

namespace zevr::serve {

struct PreparedRecording {
    std::string path;  // relative to the folder, decoded
    std::unique_ptr<RecordingSession> session;
    RtpPayload payload;
    std::vector<std::uint8_t> extraData;  // the stream format's codec bytes
    // The first frame, already read for the check; sent first.
    bool haveFirstFrame = false;
    std::uint32_t firstFrameTime = 0;
    std::vector<std::uint8_t> firstFrame;
};

struct Refusal {
    unsigned status = 404;
    std::string reason;
};

using Preparation = std::variant<PreparedRecording, Refusal>;

Preparation prepareRecording(RMACreateInstanceFunction entry, const FolderGuard& folder,
                             const std::string& urlPath);

// Why the JPEG payload cannot carry `frame`; empty when it can.
std::string jpegRefusal(std::span<const std::uint8_t> frame);

}  // namespace zevr::serve
