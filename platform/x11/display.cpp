#include "platform/x11/display.h"

#include <csignal>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/x11/error_trap.h"
#include "platform/x11/property.h"

namespace platform::x11 {
namespace {

Display* TheDisplay() {
  static Display* display = nullptr;
  if (display) return display;
  // Any window of SDL's names the one connection it keeps to the server.
  for (Uint32 id = 1; id < 64 && !display; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
      display = info.info.x11.display;
  }
  return display;
}

bool Viewable(Display* display, ::Window window) {
  XWindowAttributes attributes;
  ErrorTrap trap(display);
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The focus rests on no window of anyone's: keys go to the window under the pointer, if any.
bool OnNothing(Display* display, const Focus& focus) {
  return focus.window <= PointerRoot || focus.window == DefaultRootWindow(display);
}

XErrorHandler beforePassingOver = nullptr;  // where the other errors go

int SkipGoneWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return beforePassingOver ? beforePassingOver(display, error) : 0;
}

std::function<void()> lostSteps;
int lostExitCode = 1;
pid_t lostProcess = 0;  // the program's own process, not a child forked from it
std::atomic<bool> ending{false};  // a thread runs the steps: the process is on its way out

// Xlib calls this on whichever thread meets a broken connection, and must not get back from it.
// A helper's connection of its own (Quiet) ends only that helper: its calls fail from now on. Any
// other is the display itself: the first thread to meet its loss runs the steps to their end and
// ends the process; a thread that meets it meanwhile waits for that end.
int OnConnectionBroken(Display* display) {
  if (IsQuiet(display)) return 0;
  // SDL shows its message boxes from a child of ours; that child's loss ends only the child
  // (the box's answer is then lost), never the steps of the program it came from.
  if (::getpid() != lostProcess) ::_exit(lostExitCode);
  thread_local bool runningSteps = false;
  if (runningSteps) ::_exit(lostExitCode);  // a step itself met the break: it cannot go on
  if (ending.exchange(true)) {
    for (;;) ::pause();
  }
  runningSteps = true;
  std::fputs("tunegarden: the display has gone; the program ends\n", stderr);
  try {
    if (lostSteps) lostSteps();
  } catch (...) {
  }
  // Xlib would call exit(): static destructors would then run under the threads still going.
  ::_exit(lostExitCode);
}

}  // namespace

void AskActivation(Display* display, unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

unsigned long XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

unsigned long DestroyedWindow(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != DestroyNotify) return 0;
  return message.msg.x11.event.xdestroywindow.window;
}

void LetGoOfDestroyedWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XEvent unmapped{};
  unmapped.xunmap.type = UnmapNotify;
  unmapped.xunmap.display = info.info.x11.display;
  unmapped.xunmap.event = unmapped.xunmap.window = info.info.x11.window;
  XPutBackEvent(info.info.x11.display, &unmapped);
}

std::string DisplayName() {
  if (Display* display = TheDisplay()) return DisplayString(display);
  // No window of SDL's yet (a program that shows a box first): the display SDL's box opens.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver ? std::string_view(driver) != "x11" : asked && std::string_view(asked) != "x11")
    return "";
  const char* name = std::getenv("DISPLAY");
  return name ? name : "";
}

bool ScreenPlace(SDL_Window* window, int& x, int& y) {
  Display* display = TheDisplay();
  ::Window own = XWindowOf(window);
  if (!display || !own) return false;
  ::Window child = 0;
  ErrorTrap trap(display);
  return XTranslateCoordinates(display, own, DefaultRootWindow(display), 0, 0, &x, &y, &child) &&
         trap.Clean();
}

Focus CurrentFocus() {
  Focus focus;
  Display* display = TheDisplay();
  if (!display) return focus;
  ::Window window = 0;
  XGetInputFocus(display, &window, &focus.revert);
  focus.window = window;
  focus.known = true;
  return focus;
}

void RestoreFocus(const Focus& focus) {
  Display* display = TheDisplay();
  if (!display || !focus.known) return;
  if (focus.window > PointerRoot && !Viewable(display, focus.window)) return;
  ErrorTrap trap(display);
  XSetInputFocus(display, focus.window, focus.revert, CurrentTime);
}

void GiveBack(const Focus& before, unsigned long borrower) {
  Display* display = TheDisplay();
  const Focus now = CurrentFocus();
  if (!display || !now.known || !before.known) return;
  if (!OnNothing(display, now) && !(borrower && now.window == borrower)) return;
  if (before.window > PointerRoot && WindowManagerRuns()) {
    if (Viewable(display, before.window)) AskActivation(display, before.window);
    return;
  }
  RestoreFocus(before);
}

bool HoldsFocus(SDL_Window* window) {
  ::Window own = XWindowOf(window);
  Focus focus = CurrentFocus();
  return own && focus.known && focus.window == own;
}

bool KeysFollowPointer() {
  Display* display = TheDisplay();
  const Focus focus = CurrentFocus();
  return display && focus.known && OnNothing(display, focus);
}

void GiveFocus(SDL_Window* window) {
  Display* display = TheDisplay();
  ::Window own = XWindowOf(window);
  if (!display || !own || !Viewable(display, own)) return;
  ErrorTrap trap(display);
  XSetInputFocus(display, own, RevertToParent, CurrentTime);
}

void AskNoDecoration(SDL_Window* window) {
  Display* display = TheDisplay();
  ::Window own = XWindowOf(window);
  if (!display || !own) return;
  // SDL sets these only when a manager has made the atom already; made here, they are there
  // for whichever manager comes. Flags: decorations given; decorations: none.
  constexpr long kDecorationsGiven = 1L << 1;
  const long hints[5] = {kDecorationsGiven, 0, 0, 0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, own, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  XFlush(display);
}

void RefuseFocus(SDL_Window* window) {
  Display* display = TheDisplay();
  ::Window own = XWindowOf(window);
  if (!display || !own) return;
  XWMHints* hints = XGetWMHints(display, own);
  XWMHints fresh{};
  XWMHints* use = hints ? hints : &fresh;
  use->flags |= InputHint;
  use->input = False;
  XSetWMHints(display, own, use);
  if (hints) XFree(hints);
  XFlush(display);
}

bool PointerOnScreen(int& x, int& y) {
  Display* display = TheDisplay();
  if (!display) return false;
  ::Window root = 0, child = 0;
  int inX = 0, inY = 0;
  unsigned int buttons = 0;
  return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &inX, &inY,
                       &buttons);
}

unsigned long ManagerWindow(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  return check == None ? 0 : LongOf(display, DefaultRootWindow(display), check, XA_WINDOW);
}

bool WindowManagerRuns(Display* display) { return ManagerWindow(display) != 0; }

bool WindowManagerRuns() {
  Display* display = TheDisplay();
  if (!display) return false;
  ErrorTrap trap(display);
  return WindowManagerRuns(display);
}

int ConnectionSocket() {
  Display* display = TheDisplay();
  return display ? ConnectionNumber(display) : -1;
}

void PassOverGoneWindows() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  beforePassingOver = XSetErrorHandler(SkipGoneWindows);
}

void OnDisplayLost(std::function<void()> steps, int exitCode) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string_view(driver) != "x11") return;
  lostSteps = std::move(steps);
  lostExitCode = exitCode;
  lostProcess = ::getpid();
  XSetIOErrorHandler(OnConnectionBroken);
  // A write to a server that is gone must reach the handler as an error, not end the process
  // with SIGPIPE before it ran its steps.
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform::x11
