// libavcodec's messages kept from standard error: the last error message is
// kept instead, so that a refused frame is reported with the decoder's words.
#pragma once

#include <optional>
#include <string>

namespace zevr::render {

// From now on, for the whole program.
void quietLibavLog();
void clearLibavMessage();
// The last message at error level since clearLibavMessage(), without its
// line break.
std::optional<std::string> lastLibavMessage();

}  // namespace zevr::render
