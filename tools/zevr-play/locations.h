// Where zevr-play finds its module and the sample recording, whatever the
// working directory.
#pragma once

#include <optional>
#include <string>

namespace zevr::player {

// The folder that holds the running program, with no trailing separator;
// empty when the system cannot tell.
std::string programFolder(const char* argv0);

// The module built beside the program.
std::string defaultModulePath(const char* argv0);

// The sample recording: in the source tree the program was built from, else
// the copy the build put beside the program. Empty when neither exists.
std::optional<std::string> samplePath(const char* argv0);

}  // namespace zevr::player
