// A skinned window's outline on the screen, through the X SHAPE extension. SDL's own shaped
// windows hide a window off the screen at every new size until its next shape; this leaves the
// window where it stands. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace platform::x11 {

// Shows of the window only the pixels of `inside` (`width` by `height`, one byte a pixel,
// nonzero: shown) that fall within `windowWidth` by `windowHeight`; an empty `inside` shows the
// whole window. Does nothing without X11.
void SetShape(SDL_Window* window, int windowWidth, int windowHeight, int width, int height,
              const std::vector<uint8_t>& inside);

}  // namespace platform::x11
