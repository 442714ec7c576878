// The server's log on standard output: one line per event, whole lines
// only, from any thread.
#pragma once

#include <mutex>
#include <string>

namespace zevr::serve {

class SessionLog {
public:
    void line(const std::string& text);

private:
    std::mutex mutex_;
};

}  // namespace zevr::serve
