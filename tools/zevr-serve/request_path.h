// The recording a request names: the URL's path with its percent-escapes
// decoded, as a path relative to the served folder. Anything that could name
// a file outside the folder is refused here already, before any file is
// looked at: a ".." or "." segment, an escaped separator or NUL, a segment
// that is empty, and a path that does not start with "/".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zevr::serve {

// The decoded relative path ("cam1/my cam.zevr"), or nothing when refused.
std::optional<std::string> recordingPath(std::string_view urlPath);

}  // namespace zevr::serve
