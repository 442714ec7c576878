// Whether --thumbnails may write its contact sheet to the file named: a
// forgotten output name must not turn a recording, or any file of the
// user's, into a picture.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zevr::render {

// Whether a file's first bytes are those of an AVI file ("RIFF", its
// size, "AVI "), as every recording's are.
bool startsAsAvi(std::span<const std::uint8_t> firstBytes);

// Whether `name` ends in ".png", in any case.
bool hasPngSuffix(std::string_view name);

// Why the sheet cannot go to `target`, or nothing when it can: a folder,
// the recording being played, and without `replace` (-y) an existing file
// (a recording said as such) or a name that does not end in ".png".
std::optional<std::string> refuseSheetTarget(const std::string& target, const std::string& played,
                                             bool replace);

}  // namespace zevr::render
