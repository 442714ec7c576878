// The signals that ask a run to end early: SIGINT (Ctrl-C), SIGTERM and
// SIGHUP (the terminal gone). Each sets a flag that the playing looks at
// between one packet and the next; the run then ends as interrupted, never
// as a success. A second signal ends the program at once.
#pragma once

#include <csignal>

#include "player.h"

namespace zevr::player {

// Installs the handlers; the flag holds the number of the signal that came,
// 0 until one does.
const volatile std::sig_atomic_t* catchInterruptions();

// "SIGTERM" for SIGTERM.
const char* signalName(int signal);

// The control of a playing that stops it once the flag is set, and else
// does what `inner` (if any) says.
class InterruptibleControl final : public PlayControl {
public:
    InterruptibleControl(const volatile std::sig_atomic_t* flag, PlayControl* inner)
        : flag_(flag), inner_(inner) {}

    Next afterSeeks() override;
    Next afterPacket() override;
    Next afterStreamDone() override;

private:
    bool interrupted() const noexcept { return flag_ != nullptr && *flag_ != 0; }

    const volatile std::sig_atomic_t* flag_;
    PlayControl* inner_;
};

}  // namespace zevr::player
