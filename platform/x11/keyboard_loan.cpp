#include "platform/files/unique_fd.h"
#include "platform/x11/keyboard_loan.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/property.h"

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
  if (managed)
    return x11::LongsOf(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW,
                        4096);
  ::Window top = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &top, &parent, &children, &count) && children)
    windows.assign(children, children + count);
  if (children) XFree(children);
  return windows;
}

// The title a window shows: its UTF-8 name, else its plain one.
std::string TitleOf(Display* display, ::Window window) {
  std::string title =
      x11::TextOf(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 4096);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

// The window carries one of the borrower's marks, shown or not.
bool Marked(Display* display, ::Window window, const Marks& marks,
            const std::set<::Window>& before) {
  if (marks.window && window == marks.window) return true;
  if (marks.process && x11::ProcessOf(display, window) == marks.process) return true;
  ::Window owner = 0;
  if (marks.ownedBy && XGetTransientForHint(display, window, &owner) && owner == marks.ownedBy)
    return true;
  return !marks.title.empty() && !before.count(window) && TitleOf(display, window) == marks.title;
}

bool Fits(Display* display, ::Window window, const Marks& marks,
          const std::set<::Window>& before) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) ||
      attributes.map_state != IsViewable || attributes.override_redirect)
    return false;
  return Marked(display, window, marks, before);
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
  UniqueFd wake;               // an eventfd that ends the watch's wait
  std::atomic<bool> stop{false};
  std::atomic<unsigned long> lent{0};
  std::thread thread;
  std::vector<LoanedKey> keys;  // the watch's thread, until it has ended
  std::promise<void> running;   // kept once the watch's thread has begun
  std::vector<::Window> keyWindows;  // where each of `keys` reached, in the same order
  std::set<::Window> watchedEarly;   // windows made during the loan, their keys heard from then

  // Reads what the connection holds; the keys that reached a borrowing window, or nobody's (the
  // root, the window a manager keeps the keyboard on meanwhile), are kept. Nothing once the
  // connection broke: it is never touched again.
  void Drain() {
    while (!x11::Broken(display) && XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == CreateNotify) HearFromCreation(event.xcreatewindow);
      if (event.type == ReparentNotify) LeaveFrame(event.xreparent.parent);
      if (event.type == KeyPress || event.type == KeyRelease) {
        keys.push_back(KeyOf(event.xkey));
        keyWindows.push_back(event.xkey.window);
      }
    }
  }

  // A window that may become the box hears its keys from its creation: a manager can hand it the
  // keyboard as it maps it, before the watch has looked at it, and a quick hand's keys would
  // otherwise reach it unheard.
  void HearFromCreation(const XCreateWindowEvent& created) {
    if (created.parent != DefaultRootWindow(display) || created.override_redirect) return;
    XSelectInput(display, created.window, KeyPressMask | KeyReleaseMask);
    watchedEarly.insert(created.window);
  }

  // A window made during the loan that takes in another is a manager's frame: keys typed on it
  // go on to the root as before.
  void LeaveFrame(::Window parent) {
    if (!watchedEarly.erase(parent)) return;
    XSelectInput(display, parent, NoEventMask);
  }

  // Keys of a window heard from its creation are the loan's when it was the box: one lent the
  // keyboard, one that bears the borrower's marks, or one that came and went meanwhile (a box
  // answered before the watch found it). Another program's window keeps its keys.
  void KeepTheLoansKeys(const Marks& marks, const std::set<::Window>& existing,
                        const std::set<::Window>& lentTo) {
    std::map<::Window, bool> theBox;
    auto wasTheBox = [&](::Window window) {
      if (!watchedEarly.count(window) || lentTo.count(window)) return true;
      auto known = theBox.find(window);
      if (known != theBox.end()) return known->second;
      XWindowAttributes attributes;
      const bool gone = x11::Broken(display) || !XGetWindowAttributes(display, window, &attributes);
      return theBox[window] = gone || Marked(display, window, marks, existing);
    };
    std::vector<LoanedKey> kept;
    for (size_t i = 0; i < keys.size(); ++i)
      if (wasTheBox(keyWindows[i])) kept.push_back(std::move(keys[i]));
    keys = std::move(kept);
  }

  // The box has gone and the keyboard rests on no program's window: it goes back to the window
  // that had it, not only once the program's thread is back from the box, so that keys typed
  // meanwhile reach that window.
  bool GiveBack(const std::set<::Window>& lentTo, bool managed) {
    const ::Window keeper = before.window;
    if (lentTo.empty() || keeper <= PointerRoot || !OnNoClient(display, managed)) return false;
    Lend(display, keeper, managed);
    return true;
  }

  // The loan ends as its box goes. Until the box has gone and the keyboard is back on a
  // program's window (a manager hands it on through a window of its own), keys land on nobody's
  // window, where they are read; a guard of a second covers a manager that never hands it on.
  void AwaitTheKeyboardBack(const Marks& marks, bool managed, const std::set<::Window>& existing,
                            const std::set<::Window>& lentTo, bool gaveBack) {
    if (lentTo.empty() || before.window <= PointerRoot) return;  // no window to have it back
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < guard && !x11::Broken(display)) {
      Drain();
      if (!NewestFitting(display, managed, marks, existing)) {
        if (!gaveBack) gaveBack = GiveBack(lentTo, managed);
        if (!OnNoClient(display, managed)) return;
      }
      pollfd wait{ConnectionNumber(display), POLLIN, 0};
      ::poll(&wait, 1, 20);
    }
    if (!gaveBack && !x11::Broken(display)) GiveBack(lentTo, false);
  }

  // The watch's thread: looks again whenever the windows change (one shows or goes, the
  // manager's client list changes, a box loses the keyboard) until the loan ends or its
  // connection breaks (the display going: the main thread meets that on its own). A manager is
  // asked once for each new box; without one the newest box holds the keyboard throughout.
  void Run(const Marks& marks, bool managed, const std::set<::Window>& existing) {
    running.set_value();
    std::set<::Window> lentTo;
    const ::Window keeper = before.window;
    bool gaveBack = false;
    while (!stop && !x11::Broken(display)) {
      Drain();
      const ::Window box = NewestFitting(display, managed, marks, existing);
      if (!box && !gaveBack) gaveBack = GiveBack(lentTo, managed);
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
      pollfd wait[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake.Get(), POLLIN, 0}};
      ::poll(wait, 2, 200);
    }
    AwaitTheKeyboardBack(marks, managed, existing, lentTo, gaveBack);
    // Whatever reached the box or nobody's window before is on its way: one round trip brings it.
    if (!x11::Broken(display)) XSync(display, False);
    Drain();
    KeepTheLoansKeys(marks, existing, lentTo);
    // A connection that broke is closed here, on the thread that met the break.
    if (x11::Broken(display)) {
      x11::Close(display);
      display = nullptr;
    }
  }
};

KeyboardLoan::KeyboardLoan(const KeyboardBorrower& borrower) {
  const std::string name = x11::DisplayName();
  if (name.empty()) return;
  Marks marks;
  marks.process = borrower.process;
  marks.window = borrower.window;
  marks.ownedBy = borrower.ownedBy;
  marks.title = borrower.title;
  auto watch = std::make_unique<Watch>();
  watch->before = x11::CurrentFocus();
  watch->display = XOpenDisplay(name.c_str());
  if (!watch->display) return;
  x11::Quiet(watch->display);
  watch->wake.Reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  // What is there before the box can be, and from now on every change, is known to the watch.
  Display* display = watch->display;
  // Keys typed on nobody's window are seen too: between the box going and the keyboard coming
  // back they land on the root, or on the window a manager keeps the keyboard on meanwhile.
  XSelectInput(display, DefaultRootWindow(display),
               SubstructureNotifyMask | PropertyChangeMask | KeyPressMask | KeyReleaseMask);
  const ::Window manager = x11::ManagerWindow(display);
  const bool managed = manager != 0;
  if (managed) XSelectInput(display, manager, KeyPressMask | KeyReleaseMask);
  std::set<::Window> before;
  if (!marks.title.empty())
    for (::Window window : TopLevels(display, managed)) before.insert(window);
  // In place before the box can be made, not only once the watch's thread first runs.
  XSync(display, False);
  Watch& w = *watch;
  std::future<void> running = watch->running.get_future();
  watch->thread = std::thread([&w, marks, managed, before] { w.Run(marks, managed, before); });
  // The box is made only once the watch runs: a busy machine can start a new thread late, and
  // a box shown and answered meanwhile would take the keys that follow its answer with it.
  running.wait();
  watch_ = std::move(watch);
}

std::vector<LoanedKey> KeyboardLoan::End() {
  if (!watch_ || !watch_->thread.joinable()) return {};
  watch_->stop = true;
  if (watch_->wake) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(watch_->wake.Get(), &one, sizeof one);
  }
  watch_->thread.join();
  return std::move(watch_->keys);
}

KeyboardLoan::~KeyboardLoan() {
  if (!watch_) return;
  End();
  if (watch_->display) x11::Close(watch_->display);
  x11::GiveBack(watch_->before, watch_->lent);
}

}  // namespace platform
