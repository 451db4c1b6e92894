// The smallest and largest size a top-level window tells the window manager. SDL writes one fixed
// size for a window it does not let the manager resize, and moves and raises the window when it
// writes a range; this writes the range alone. Main thread only.
#pragma once

struct SDL_Window;

namespace platform::x11 {

// Does nothing without X11.
void SetSizeLimits(SDL_Window* window, int minWidth, int minHeight, int maxWidth, int maxHeight);

}  // namespace platform::x11
