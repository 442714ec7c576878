/*
 * Turns the outcome of a playing into an exit status, which is 0 only for a run without faults
 * that also reached a recognised end.
 */
#include "play_context.h"

namespace zevr::player {

int exitStatusFor(const player::PlayOutcome& outcome) {
    const bool clean = outcome.errorReports == 0 && outcome.fragmentFaults == 0 && outcome.hostErrors == 0 &&
                       !outcome.failedAnswer && !outcome.earlyEnd;
    const bool finished = outcome.streamDone || outcome.stoppedAtLimit || outcome.stoppedByControl;
    return clean && finished ? 0 : 1;
}

}  // namespace zevr::player
