// What zevr-play's renderer adds to a playing when the command line asks for
// it (--decode, --thumbnails, --show): the observers and the control that
// the player is given, read from the recording's own header region, and
// what they leave behind when the playing is over.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "event_lines.h"
#include "observer_list.h"
#include "play_context.h"
#include "play_options.h"
#include "player.h"

namespace zevr::player {

class RenderSession {
public:
    // Empty when the command asks for nothing of the renderer; else the
    // session, or why it cannot start (exit status 2). `events` gets the
    // decode errors as they happen.
    static std::variant<std::unique_ptr<RenderSession>, std::string> start(const PlayCommand& command,
                                                                           const std::string& path,
                                                                           EventLines* events);
    ~RenderSession();

    // Adds its observers after those already there, and its control.
    void attach(ObserverList& observers, PlayOptions& options);
    // Writes what is written at the end (the contact sheet); why not, when
    // it cannot be.
    std::optional<std::string> finish();
    DecodeSummary summary() const;

private:
    struct Parts;
    explicit RenderSession(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

// The command asks for nothing that needs a display, or there is one.
bool displayAvailableFor(const PlayCommand& command);

}  // namespace zevr::player
