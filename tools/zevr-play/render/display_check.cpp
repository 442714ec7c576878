/*
 * Looks only at the environment: one non-empty variable is enough, and no connection to a display
 * is tried.
 */
#include "display_check.h"

#include <cstdlib>
#include <initializer_list>

namespace zevr::render {

bool haveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace zevr::render
