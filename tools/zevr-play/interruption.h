// The signals that ask a run to end early: SIGINT (Ctrl-C), SIGTERM and
// SIGHUP (the terminal gone). Each sets a flag that the playing looks at
// between one packet and the next (PlayOptions::interruption); the run then
// ends as interrupted, never as a success. A second signal ends the program
// at once.
#pragma once

#include <csignal>

namespace zevr::player {

// Installs the handlers; the flag holds the number of the signal that came,
// 0 until one does.
const volatile std::sig_atomic_t* catchInterruptions();

// "SIGTERM" for SIGTERM.
const char* signalName(int signal);

}  // namespace zevr::player
