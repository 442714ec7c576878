// What the log line at a session's end says: who, what, how many frames and
// how it ended. The client's events (TEARDOWN, a dropped connection, the
// server stopping) and the stream's own end are noted on it from whichever
// thread sees them; the first ending noted is the one told.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

namespace zevr::serve {

class SessionRecord {
public:
    SessionRecord(std::string client, std::string path)
        : client_(std::move(client)), path_(std::move(path)) {}

    const std::string& client() const noexcept { return client_; }
    const std::string& path() const noexcept { return path_; }

    void noteEnding(const std::string& how) {
        std::lock_guard lock(mutex_);
        if (ending_.empty()) {
            ending_ = how;
        }
    }
    // The stream's end, told beside the ending ("after the end of the recording").
    void noteStreamEnd(const std::string& how) {
        std::lock_guard lock(mutex_);
        if (streamEnd_.empty()) {
            streamEnd_ = how;
        }
    }
    std::string ending() const {
        std::lock_guard lock(mutex_);
        return ending_;
    }
    std::string streamEnd() const {
        std::lock_guard lock(mutex_);
        return streamEnd_;
    }

    std::atomic<std::size_t> framesSent{0};

private:
    const std::string client_;
    const std::string path_;
    mutable std::mutex mutex_;
    std::string ending_;
    std::string streamEnd_;
};

}  // namespace zevr::serve
