// Where zevr-play finds its module and the sample recording, whatever the
// working directory. Both are looked up relative to the program itself: first
// beside it (the build tree, and the single folder of a Windows install), then
// in the folders an installation puts them in, relative to the program's own
// folder (../lib/zevr and ../share/zevr for an install under any prefix), so
// that an installed tree still works when it is moved.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zevr::player {

// The folder that holds the running program, with no trailing separator;
// "." when the system cannot tell.
std::string programFolder(const char* argv0);

// The places the module and the sample may be, for a program in `folder`, in
// the order they are tried.
std::vector<std::string> moduleCandidates(const std::string& folder);
std::vector<std::string> sampleCandidates(const std::string& folder);

// The first module candidate that exists; the one beside the program when
// none does, so that the refusal names a file.
std::string defaultModulePath(const char* argv0);

// The first sample candidate that exists; empty when none does.
std::optional<std::string> samplePath(const char* argv0);

}  // namespace zevr::player
