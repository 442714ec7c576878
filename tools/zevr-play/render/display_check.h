// Whether a window can be shown: SDL, without a display, falls back to a
// video driver that shows nothing, so this is asked before SDL starts.
#pragma once

namespace zevr::render {

// True when DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool haveDisplay();

}  // namespace zevr::render
