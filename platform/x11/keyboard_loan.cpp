#include "platform/x11/keyboard_loan.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/sdl/backend.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"

namespace platform {
namespace {

// What the watch looks for, in native terms.
struct Marks {
  long process = 0;
  ::Window window = 0;
  ::Window ownedBy = 0;
  std::string title;
};

// The windows a box can be: the manager's clients, else the root's children.
std::vector<::Window> TopLevels(Display* display, bool managed) {
  std::vector<::Window> windows;
  const ::Window root = DefaultRootWindow(display);
  if (managed) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
                           4096, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && data) {
      auto* list = reinterpret_cast<unsigned long*>(data);
      windows.assign(list, list + count);
    }
    if (data) XFree(data);
    return windows;
  }
  ::Window top = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &top, &parent, &children, &count) && children)
    windows.assign(children, children + count);
  if (children) XFree(children);
  return windows;
}

long ProcessOf(Display* display, ::Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1 && data)
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return pid;
}

// The title a window shows: its UTF-8 name, else its plain one.
std::string TitleOf(Display* display, ::Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                         False, XInternAtom(display, "UTF8_STRING", False), &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 8)
    title.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

bool Fits(Display* display, ::Window window, const Marks& marks,
          const std::set<::Window>& before) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) ||
      attributes.map_state != IsViewable || attributes.override_redirect)
    return false;
  if (marks.window && window == marks.window) return true;
  if (marks.process && ProcessOf(display, window) == marks.process) return true;
  ::Window owner = 0;
  if (marks.ownedBy && XGetTransientForHint(display, window, &owner) && owner == marks.ownedBy)
    return true;
  return !marks.title.empty() && !before.count(window) && TitleOf(display, window) == marks.title;
}

// Hands the window the keyboard: asked of the manager where one runs, else set directly.
void Lend(Display* display, ::Window window, bool managed) {
  if (managed)
    x11::AskActivation(display, window);
  else
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
}

// The keyboard rests on no program's window: on nothing, the root, or a window of the manager's.
bool OnNoClient(Display* display, bool managed) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus <= PointerRoot || focus == DefaultRootWindow(display)) return true;
  const std::vector<::Window> clients = TopLevels(display, managed);
  return std::find(clients.begin(), clients.end(), focus) == clients.end();
}

// The newest shown window that fits: the box, or a box it opened in turn (a question of its own).
::Window NewestFitting(Display* display, bool managed, const Marks& marks,
                       const std::set<::Window>& before) {
  const std::vector<::Window> windows = TopLevels(display, managed);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (Fits(display, *it, marks, before)) return *it;
  return 0;
}

// Without a manager the box keeps the keyboard while it is open, as a modal box does: a press
// on the program's window behind it (which takes the keyboard there) gives it back to the box.
// Another program's window that the user chose keeps it.
bool TakenFromBox(Display* display, ::Window box, ::Window keeper,
                  const std::set<::Window>& lentTo) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == box) return false;
  return focus <= PointerRoot || focus == DefaultRootWindow(display) || focus == keeper ||
         lentTo.count(focus);
}

LoanedKey KeyOf(XKeyEvent& event) {
  LoanedKey key;
  KeySym symbol = NoSymbol;
  char text[32] = {};
  const int length = XLookupString(&event, text, sizeof text - 1, &symbol, nullptr);
  const KeySym plain = XLookupKeysym(&event, 0);
  if (const char* name = XKeysymToString(plain)) key.name = name;
  if (length > 0 && static_cast<unsigned char>(text[0]) >= ' ' && text[0] != 127)
    key.text.assign(text, length);
  key.down = event.type == KeyPress;
  key.shift = event.state & ShiftMask;
  key.control = event.state & ControlMask;
  key.alt = event.state & Mod1Mask;
  return key;
}

}  // namespace

struct KeyboardLoan::Watch {
  x11::Focus before;
  Display* display = nullptr;  // the watch's own connection
  int wake = -1;               // an eventfd that ends the watch's wait
  std::atomic<bool> stop{false};
  std::atomic<unsigned long> lent{0};
  std::thread thread;
  std::vector<LoanedKey> keys;  // the watch's thread, until it has ended

  // Reads what the connection holds; the keys that reached a borrowing window are kept.
  void Drain() {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == KeyPress || event.type == KeyRelease) keys.push_back(KeyOf(event.xkey));
    }
  }

  // The watch's thread: looks again whenever the windows change (one shows or goes, the
  // manager's client list changes, a box loses the keyboard) until the loan ends or its
  // connection breaks (the display going: the main thread meets that on its own). A manager is
  // asked once for each new box; without one the newest box holds the keyboard throughout.
  void Run(const Marks& marks, bool managed, const std::set<::Window>& existing) {
    std::set<::Window> lentTo;
    const ::Window keeper = before.window;
    bool gaveBack = false;
    while (!stop && !x11::Broken(display)) {
      Drain();
      const ::Window box = NewestFitting(display, managed, marks, existing);
      // The box has gone: the keyboard goes back at once, not only once the program's thread is
      // back from the box, so that keys typed meanwhile reach the window that had it.
      if (!box && !lentTo.empty() && !gaveBack && keeper > PointerRoot &&
          OnNoClient(display, managed)) {
        Lend(display, keeper, managed);
        gaveBack = true;
      }
      if (box) gaveBack = false;
      if (box && (managed ? !lentTo.count(box) : TakenFromBox(display, box, keeper, lentTo))) {
        // The box's keys are seen too: those that come as it closes are the program's.
        if (!lentTo.count(box))
          XSelectInput(display, box, FocusChangeMask | KeyPressMask | KeyReleaseMask);
        Lend(display, box, managed);
        lentTo.insert(box);
        lent = box;
      }
      if (XPending(display)) continue;  // changes read while looking
      pollfd wait[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake, POLLIN, 0}};
      ::poll(wait, 2, 200);
    }
    // Whatever reached the box before it went is on its way: one round trip brings it all.
    if (!x11::Broken(display)) XSync(display, False);
    Drain();
  }
};

KeyboardLoan::KeyboardLoan(const KeyboardBorrower& borrower) {
  const std::string name = x11::DisplayName();
  if (name.empty()) return;
  Marks marks;
  marks.process = borrower.process;
  marks.window = borrower.window ? x11::XWindowOf(SdlWindowOf(borrower.window)) : 0;
  marks.ownedBy = borrower.ownedBy;
  marks.title = borrower.title;
  auto watch = std::make_unique<Watch>();
  watch->before = x11::CurrentFocus();
  watch->display = XOpenDisplay(name.c_str());
  if (!watch->display) return;
  x11::Quiet(watch->display);
  watch->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // What is there before the box can be, and from now on every change, is known to the watch.
  Display* display = watch->display;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask | PropertyChangeMask);
  const bool managed = x11::WindowManagerRuns(display);
  std::set<::Window> before;
  if (!marks.title.empty())
    for (::Window window : TopLevels(display, managed)) before.insert(window);
  Watch& w = *watch;
  watch->thread = std::thread([&w, marks, managed, before] { w.Run(marks, managed, before); });
  watch_ = std::move(watch);
}

std::vector<LoanedKey> KeyboardLoan::End() {
  if (!watch_ || !watch_->thread.joinable()) return {};
  watch_->stop = true;
  if (watch_->wake >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(watch_->wake, &one, sizeof one);
  }
  watch_->thread.join();
  return std::move(watch_->keys);
}

KeyboardLoan::~KeyboardLoan() {
  if (!watch_) return;
  End();
  XCloseDisplay(watch_->display);
  x11::Loud(watch_->display);
  if (watch_->wake >= 0) ::close(watch_->wake);
  x11::GiveBack(watch_->before, watch_->lent);
}

}  // namespace platform
