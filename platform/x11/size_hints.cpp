/*
 * Sets the minimum and maximum size in the window's normal hints and keeps the other hints that
 * are there.
 */
#include "platform/x11/size_hints.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/error_trap.h"

namespace platform::x11 {

void SetSizeLimits(SDL_Window* window, int minWidth, int minHeight, int maxWidth, int maxHeight) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  ::Window own = info.info.x11.window;
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  ErrorTrap trap(display);
  long supplied = 0;
  // The set call below replaces the whole property, so the present hints are read first; if there
  // are none, the structure stays zeroed from its allocation.
  XGetWMNormalHints(display, own, hints, &supplied);
  hints->min_width = minWidth;
  hints->min_height = minHeight;
  hints->max_width = maxWidth;
  hints->max_height = maxHeight;
  hints->flags |= PMinSize | PMaxSize;
  XSetWMNormalHints(display, own, hints);
  XFree(hints);
  XFlush(display);
}

}  // namespace platform::x11
