// The size of a window that shows a picture whole on a screen: the
// picture's own size when it fits, else scaled down with its aspect kept.
#pragma once

namespace zevr::render {

struct WindowSize {
    int width = 0;
    int height = 0;
};

WindowSize fitWithin(int width, int height, int screenWidth, int screenHeight);

}  // namespace zevr::render
