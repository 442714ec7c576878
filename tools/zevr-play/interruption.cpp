#include "interruption.h"

#include <initializer_list>

#ifndef _WIN32
#include <signal.h>
#endif

namespace zevr::player {

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void noteSignal(int signal) {
    // Windows puts the default back before the handler runs, as
    // SA_RESETHAND does elsewhere: a second signal ends the program.
    caught = signal;
}

}  // namespace

const volatile std::sig_atomic_t* catchInterruptions() {
#ifdef _WIN32
    std::signal(SIGINT, noteSignal);
    std::signal(SIGTERM, noteSignal);
#else
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes go on after the handler; the default comes back for
    // a second signal.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
#endif
    return &caught;
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
#ifndef _WIN32
        case SIGHUP: return "SIGHUP";
#endif
        default: return "a signal";
    }
}

}  // namespace zevr::player
