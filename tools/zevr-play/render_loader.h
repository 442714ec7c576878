// Loads zevr-play's renderer module, from beside the program or from where
// an installation puts the zevrff module, and starts a session with it.
#pragma once

#include <csignal>
#include <memory>
#include <string>
#include <variant>

#include "event_lines.h"
#include "play_options.h"
#include "render_session.h"

namespace zevr::player {

// Whether the command asks for anything of the renderer.
bool wantsRenderer(const PlayCommand& command);

// The session for `command` on the recording at `path`, or why it cannot
// start. The module stays loaded until the program ends. `events` gets the
// decode errors as they happen; `interrupted` is the flag that a signal
// sets.
std::variant<std::unique_ptr<RenderSession>, RenderRefusal> startRenderSession(
    const PlayCommand& command, const std::string& path, const char* argv0, EventLines* events,
    const volatile std::sig_atomic_t* interrupted);

}  // namespace zevr::player
