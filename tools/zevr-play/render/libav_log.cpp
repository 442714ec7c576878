/*
 * Replaces libav's log callback with one that prints nothing and keeps the latest error line in
 * one slot for the whole program.
 */
#include "libav_log.h"

#include <cstdarg>
#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

namespace zevr::render {

namespace {

std::optional<std::string>& lastMessage() {
    static std::optional<std::string> message;
    return message;
}

void keepErrors(void* /*context*/, int level, const char* format, va_list arguments) {
    // libav's levels rise as messages get less severe, so warnings and chatter stop here.
    if (level > AV_LOG_ERROR) {
        return;
    }
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    // A bare line break must not overwrite the message before it.
    if (!line.empty()) {
        lastMessage() = line;
    }
}

}  // namespace

void quietLibavLog() {
    av_log_set_callback(keepErrors);
}

void clearLibavMessage() {
    lastMessage().reset();
}

std::optional<std::string> lastLibavMessage() {
    return lastMessage();
}

}  // namespace zevr::render
