// What SDL leaves to us on X11: who holds the keyboard focus, windows that must never take it,
// and the end of the program when the connection to the display breaks. Every call does
// nothing (or answers "none") when SDL does not run on X11. Main thread only.
#pragma once

#include <functional>

struct SDL_Window;

namespace platform::x11 {

// The keyboard focus as the X server holds it.
struct Focus {
  unsigned long window = 0;  // an X window, or None (0) / PointerRoot (1)
  int revert = 0;
  bool known = false;
};
Focus CurrentFocus();
// Puts the focus back as it was; a window that has gone meanwhile is skipped.
void RestoreFocus(const Focus& focus);
// Puts it back only when nobody holds it now (a window that had it has gone).
void ReturnFocus(const Focus& focus);
bool HoldsFocus(SDL_Window* window);
// Gives the window the keyboard focus when it is mapped.
void GiveFocus(SDL_Window* window);
// The window tells the window manager that it takes no keyboard input.
void RefuseFocus(SDL_Window* window);
// Where the pointer is on the screen, as the server knows it; false without X11.
bool PointerOnScreen(int& x, int& y);
// True when a window manager runs on the display.
bool WindowManagerRuns();
// The socket of SDL's connection to the server; -1 without X11 or before SDL's first window.
int ConnectionSocket();

// Runs `steps` when the connection to the display breaks, then ends the process at once with
// `exitCode` (static objects and other threads are left as they are). Set once SDL's video runs.
void OnDisplayLost(std::function<void()> steps, int exitCode);

}  // namespace platform::x11
