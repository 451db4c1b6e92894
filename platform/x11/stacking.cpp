#include "platform/x11/stacking.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/property.h"

namespace platform {
namespace {

// A window manager's frame holds the client window one or two levels down.
constexpr int kFrameDepth = 2;
// A verdict about the window at the point is asked again after this many questions, in case
// that window went and another took its id.
constexpr int kAskAgainAfter = 50;

}  // namespace

struct StackingProbe::Server {
  Display* display = nullptr;
  ::Window watched = 0;
  ::Window lastTop = 0;  // the root's child found at the point last time
  bool lastOurs = true;
  int askAgain = 0;

  // A window of this process: its own mark, or a box that names such a window its owner.
  bool MarkedOurs(::Window window) const {
    const long own = static_cast<long>(::getpid());
    if (x11::ProcessOf(display, window) == own) return true;
    ::Window owner = 0;
    return XGetTransientForHint(display, window, &owner) && owner &&
           x11::ProcessOf(display, owner) == own;
  }

  // The window, or one a window manager's frame holds, is ours.
  bool Ours(::Window window, int depth) const {
    if (MarkedOurs(window)) return true;
    if (depth >= kFrameDepth) return false;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    bool ours = false;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
      for (unsigned int i = 0; i < count && !ours; ++i) ours = Ours(children[i], depth + 1);
    if (children) XFree(children);
    return ours;
  }

  // What a window that nobody sees hides: nothing.
  bool Invisible(::Window window) const {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) &&
           attributes.c_class == InputOnly;
  }
};

StackingProbe::StackingProbe() = default;

StackingProbe::~StackingProbe() {
  if (!server_) return;
  x11::Close(server_->display);
}

void StackingProbe::Watch(unsigned long window) {
  const ::Window x = window;
  if (!server_ && x) {
    Display* display = XOpenDisplay(x11::DisplayName().c_str());
    if (!display) return;
    // A window may go at any moment; its errors mean only "not there".
    x11::Quiet(display);
    server_ = std::make_unique<Server>();
    server_->display = display;
  }
  if (!server_) return;
  server_->watched = x;
  server_->lastTop = 0;
}

bool StackingProbe::OtherProcessAt(int x, int y) {
  Server* s = server_.get();
  // A connection that broke stays locked for the thread that met the break.
  if (!s || !s->watched || x11::Broken(s->display)) return false;
  int rootX = 0, rootY = 0;
  ::Window top = 0;
  // One round trip: the point on the screen and the root's child that shows there.
  if (!XTranslateCoordinates(s->display, s->watched, DefaultRootWindow(s->display), x, y, &rootX,
                             &rootY, &top) ||
      !top)
    return false;
  if (top != s->lastTop || --s->askAgain <= 0) {
    s->lastOurs = s->Ours(top, 0) || s->Invisible(top);
    s->lastTop = top;
    s->askAgain = kAskAgainAfter;
  }
  return !s->lastOurs;
}

}  // namespace platform
