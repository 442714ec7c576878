// The RTSP server around the recordings of one folder, on GStreamer's RTSP
// server: every path under the folder is a recording, each client's session
// its own media with its own component. Requests are checked before any
// media is made, so a refusal is answered at once with its own status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "folder_guard.h"
#include "rma/entry.h"
#include "session_log.h"

namespace zevr::serve {

struct ServiceOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 8554;
    // Seconds without a word from a client before its session ends.
    unsigned sessionTimeout = 60;
};

class RtspService {
public:
    RtspService(RMACreateInstanceFunction entry, FolderGuard folder, SessionLog& log);
    ~RtspService();
    RtspService(const RtspService&) = delete;
    RtspService& operator=(const RtspService&) = delete;

    // Listens; false with `error` set when the address cannot be had.
    bool listen(const ServiceOptions& options, std::string& error);
    // The port actually bound (the one asked for, or the system's choice for 0).
    int boundPort() const;
    // Serves until SIGINT or SIGTERM; then ends every session, waits a
    // little for the components to go, and returns.
    void run();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace zevr::serve
