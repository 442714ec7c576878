// The bookkeeping of the reader's file calls: which call the state waits
// for, which one has not returned yet, and how many completions are still
// owed for operations that a Seek or a new InitFileFormat on the same file
// object took the place of.
//
// The file object completes in the order of its calls, so the next
// completions after such a displacement are the displaced operations', not
// the new one's; taking one for the new operation's would leave that
// operation's own completion to be taken for the next one, and a later frame
// read would deliver bytes from wherever an earlier call left the file. Only
// calls that returned PNR_OK are owed; another file object, or none, owes
// nothing.
#pragma once

#include "rma/types.h"

namespace zevr {

struct FileCallBook {
    // The latest call, which is the one the state waits for whenever the
    // state waits for one: every waiting state is set just before its call,
    // and taking that call's completion moves on to another call or to a
    // state that waits for none.
    rma::UINT32 callSerial = 0;
    // A call that has not returned yet.
    rma::UINT32 callOnStack = 0;
    // Completions still to come for displaced operations.
    rma::UINT32 displacedCompletions = 0;
    // A call displaced before it returned, and how many of the displaced
    // completions are to come up to and including its own.
    rma::UINT32 displacedOnStack = 0;
    rma::UINT32 owedUpToDisplacedOnStack = 0;

    // Numbers a new call, which is on the stack until it is settled.
    rma::UINT32 begin() noexcept {
        callOnStack = ++callSerial;
        return callSerial;
    }

    // The call numbered `serial` has returned. True when it failed while
    // still the call the state waits for: no completion will come, and it
    // is to be taken as completed with the code it returned. A later call
    // means its completion came inside it and its work went on.
    bool settle(rma::UINT32 serial, bool failed) noexcept {
        if (callOnStack == serial) {
            callOnStack = 0;
        }
        if (displacedOnStack != 0 && serial == displacedOnStack) {
            // Unless its completion has come since, one fewer is owed when
            // the call failed.
            if (failed && owedUpToDisplacedOnStack > 0 && displacedCompletions > 0) {
                --displacedCompletions;
            }
            displacedOnStack = 0;
            owedUpToDisplacedOnStack = 0;
            return false;
        }
        return failed && serial == callSerial;
    }

    // The operation the state waits for is taken the place of: its
    // completion, when it comes, is refused. One whose call has not returned
    // yet is settled when it does.
    void displace() noexcept {
        ++displacedCompletions;
        if (callOnStack != 0 && callOnStack == callSerial) {
            displacedOnStack = callOnStack;
            owedUpToDisplacedOnStack = displacedCompletions;
            callOnStack = 0;
        }
    }

    // True, counting it off, when the completion that has come is a
    // displaced operation's.
    bool takeDisplaced() noexcept {
        if (displacedCompletions == 0) {
            return false;
        }
        --displacedCompletions;
        if (owedUpToDisplacedOnStack > 0) {
            --owedUpToDisplacedOnStack;
        }
        return true;
    }

    // Another file object, or none, owes nothing of what the one given back
    // was asked.
    void forget() noexcept {
        displacedCompletions = 0;
        displacedOnStack = 0;
        owedUpToDisplacedOnStack = 0;
        callOnStack = 0;
    }
};

}  // namespace zevr
