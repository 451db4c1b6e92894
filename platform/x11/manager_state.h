// What a window manager holds about a top-level window and the desktop: whether it keeps the
// window maximised (_NET_WM_STATE), asking it to maximise or restore one, and the work area its
// panels leave free (_NET_WORKAREA). Main thread only; every call does nothing (or answers
// "none") without X11.
#pragma once

struct SDL_Window;

namespace platform::x11 {

// True while the manager keeps the window maximised in both directions. A manager that changes
// them one at a time (fluxbox) sends a property change for each, and SDL reports only the change
// of both: the window counts as maximised as SDL counts it.
bool ManagerMaximised(SDL_Window* window);
// Asks a running manager to maximise the window in both directions, or to restore it; false
// when no manager runs (nothing is asked).
bool AskMaximised(SDL_Window* window, bool maximised);

struct WorkArea {
  int x = 0, y = 0, width = 0, height = 0;
};
// The part of the screen of `screenWidth` x `screenHeight` that the manager's panels leave free
// on the current desktop; false when no manager names one (or it names none inside the screen).
bool DesktopWorkArea(SDL_Window* anyWindow, int screenWidth, int screenHeight, WorkArea& area);

}  // namespace platform::x11
