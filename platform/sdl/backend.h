// The SDL back-end of the window system: borderless (shaped) X11 windows with software frames.
#pragma once

#include <memory>
#include <string>

#include "platform/windows/window_backend.h"

struct SDL_Window;

namespace platform {

// Why no window could be shown here: empty when SDL reaches a display (X11 or Wayland), or when
// a video driver was asked for by name (SDL_VIDEODRIVER: the tests' dummy). Leaves SDL's video as
// it found it. Main thread, before MakeSdlBackend.
std::string DisplayProblem();

// Starts SDL's video (x11 asked for on Wayland sessions); null, with the reason on standard
// error, when no display can be opened. One per process.
std::unique_ptr<WindowBackend> MakeSdlBackend();

// The SDL window of one of our top-level windows, or null (message boxes use it as owner).
SDL_Window* SdlWindowOf(WindowId id);

}  // namespace platform
