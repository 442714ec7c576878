// Runs a program as a child process and collects what it printed and how it
// ended. POSIX only.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zevr::testing {

struct ChildRun {
    // Set when the child could not be started or watched; nothing else is
    // meaningful then.
    std::string failure;
    bool exited = false;  // ended through exit; exitStatus holds its status
    int exitStatus = -1;
    int signal = 0;     // the signal that ended it, when it did not exit
    bool hung = false;  // still running after the guard time, and killed
    std::string out;    // standard output
    std::string err;    // standard error
};

// Runs argv[0] (a path, not looked up in PATH) with the given arguments,
// standard input from /dev/null and the environment of this process. The
// guard only stops a child that hangs; it is no measure of speed.
ChildRun runChild(const std::vector<std::string>& argv,
                  std::chrono::milliseconds guard = std::chrono::minutes(2));

// How the child ended, in words, for failure messages.
std::string describeEnd(const ChildRun& run);

}  // namespace zevr::testing
