// What zevr-play's renderer adds to a playing when the command line asks for
// it (--decode, --thumbnails, --show): the observers and the control that
// the player is given, and what they leave behind when the playing is over.
//
// The renderer, with FFmpeg's libraries and SDL2, is a module of its own
// (zevr-play-render) that zevr-play loads only when one of these options is
// given, so that plain playback loads none of those libraries.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    // Writes what is written at the end (the contact sheet, the last
    // pictures); why not, when it cannot be (a failed write: exit status 1).
    virtual std::optional<std::string> finish() = 0;
    virtual DecodeSummary summary() const = 0;
};

struct RenderRequest {
    const PlayCommand* command = nullptr;
    std::string path;  // the recording played
    // The first bytes of the recording (up to 2048), read by zevr-play.
    std::span<const std::uint8_t> headerRegion;
    // Each frame's length by its number, from the recording's index, as far
    // as it could be read.
    std::vector<std::uint32_t> frameLengths;
    std::function<void(std::uint32_t frame, const std::string& text)> onDecodeError;
    // Set (to the signal's number) by a signal that asks the run to end: a
    // window that waits for a key stops waiting.
    const volatile std::sig_atomic_t* interrupted = nullptr;
};

// Why a session does not start, and the exit status that says so: 2 for a
// command that cannot be carried out as given, 1 for a recording that
// cannot be shown (a codec that no decoder knows).
struct RenderRefusal {
    std::string text;
    int exitStatus = 2;
};

// The module's one export: a new session, or nullptr with `refusal` set.
using StartRenderSession = RenderSession* (*)(const RenderRequest* request, RenderRefusal* refusal);
inline constexpr const char* kStartRenderSessionName = "zevrStartRenderSession";

}  // namespace zevr::player
