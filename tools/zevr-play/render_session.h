// What zevr-play's renderer adds to a playing when the command line asks for
// it (--decode, --thumbnails, --show): the observers and the control that
// the player is given, and what they leave behind when the playing is over.
//
// The renderer, with FFmpeg's libraries and SDL2, is a module of its own
// (zevr-play-render) that zevr-play loads only when one of these options is
// given, so that plain playback loads none of those libraries.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "observer_list.h"
#include "play_context.h"
#include "play_options.h"
#include "player.h"

namespace zevr::player {

class RenderSession {
public:
    virtual ~RenderSession() = default;
    // Adds its observers after those already there, and its control.
    virtual void attach(ObserverList& observers, PlayOptions& options) = 0;
    // Writes what is written at the end (the contact sheet); why not, when
    // it cannot be.
    virtual std::optional<std::string> finish() = 0;
    virtual DecodeSummary summary() const = 0;
};

struct RenderRequest {
    const PlayCommand* command = nullptr;
    // The first bytes of the recording (up to 2048), read by zevr-play.
    std::span<const std::uint8_t> headerRegion;
    std::function<void(std::uint32_t frame, const std::string& text)> onDecodeError;
};

// The module's one export: a new session, or nullptr with `error` set (the
// reason it cannot start).
using StartRenderSession = RenderSession* (*)(const RenderRequest* request, std::string* error);
inline constexpr const char* kStartRenderSessionName = "zevrStartRenderSession";

}  // namespace zevr::player
