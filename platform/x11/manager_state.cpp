/*
 * Exchanges the maximised state and the work area with the window manager over SDL's own X
 * connection. Both are read from properties, on the window or on the root; a change goes out as a
 * client message to the root, so it takes effect only when the manager acts on it. The public
 * functions get the display from the SDL window first and return false when there is none.
 */
#include "platform/x11/manager_state.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/property.h"

namespace platform::x11 {
namespace {

Display* DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version before it fills the structure, so it must be set ahead of the query.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  return info.info.x11.display;
}

}  // namespace

bool ManagerMaximised(SDL_Window* window) {
  Display* display = DisplayOf(window);
  const ::Window own = XWindowOf(window);
  if (!display || !own) return false;
  ErrorTrap trap(display);
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom vertical = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom horizontal = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  // The atoms come in no fixed order, so the whole list is scanned; one direction alone leaves the
  // answer false.
  bool tall = false, wide = false;
  for (unsigned long atom : LongsOf(display, own, state, XA_ATOM, 64)) {
    tall |= atom == vertical;
    wide |= atom == horizontal;
  }
  return tall && wide;
}

bool AskMaximised(SDL_Window* window, bool maximised) {
  Display* display = DisplayOf(window);
  const ::Window own = XWindowOf(window);
  if (!display || !own || !WindowManagerRuns()) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = own;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = maximised ? 1 : 0;  // add, remove
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  event.xclient.data.l[3] = 1;  // a normal application asks
  ErrorTrap trap(display);
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  // True says only that the message was sent; ManagerMaximised may still give the old state right
  // after.
  return true;
}

bool DesktopWorkArea(SDL_Window* anyWindow, int screenWidth, int screenHeight, WorkArea& area) {
  Display* display = DisplayOf(anyWindow);
  if (!display || !WindowManagerRuns()) return false;
  ErrorTrap trap(display);
  const ::Window root = DefaultRootWindow(display);
  const Atom workArea = XInternAtom(display, "_NET_WORKAREA", True);
  if (workArea == None) return false;
  // Four numbers per desktop: the current desktop's, or the first's where none is named.
  const std::vector<unsigned long> all = LongsOf(display, root, workArea, XA_CARDINAL, 4 * 64);
  const Atom current = XInternAtom(display, "_NET_CURRENT_DESKTOP", True);
  size_t desktop = current == None ? 0 : LongOf(display, root, current, XA_CARDINAL);
  // Desktop 2 needs items 8 to 11, so at least 12 in all; with a single set of 4 the index falls
  // back to 0.
  if (4 * desktop + 4 > all.size()) desktop = 0;
  if (all.size() < 4) return false;
  // The numbers are unsigned on the wire; a manager's nonsense must not make a window vanish.
  const long x = static_cast<long>(all[4 * desktop]), y = static_cast<long>(all[4 * desktop + 1]);
  const long width = static_cast<long>(all[4 * desktop + 2]);
  const long height = static_cast<long>(all[4 * desktop + 3]);
  // With a 30-pixel panel on top of a 1920 by 1080 screen, 0, 30, 1920, 1050 passes, since 30 +
  // 1050 is 1080. On refusal `area` keeps its former values.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > screenWidth ||
      y + height > screenHeight)
    return false;
  area = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
          static_cast<int>(height)};
  return true;
}

}  // namespace platform::x11
