// The room's own X requests against a real server of the test's own (Xvfb): property reads of
// every shape, a helper connection whose server went away while another thread used it, and the
// keyboard loan's hearing of a box that a manager hands the keyboard before the loan found it.
// The loan's header names window-system types that X's macros would spoil: it comes first.
#include "platform/x11/keyboard_loan.h"

#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/fakes/eventually.h"
#include "platform/files/unique_fd.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/property.h"
#include "platform/fakes/eventually.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// An X server of the test's own, ended with the test.
class Server {
 public:
  Server() {
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    platform::UniqueFd readEnd(pipe[0]), writeEnd(pipe[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 3);
    char* arguments[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"),
                         const_cast<char*>("3"), const_cast<char*>("-nolisten"),
                         const_cast<char*>("tcp"), nullptr};
    if (::posix_spawnp(&process_, "Xvfb", &actions, nullptr, arguments, environ) != 0)
      process_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.Reset();  // the server's copy alone is left, so its end is seen
    std::string number;
    pollfd wait{readEnd.Get(), POLLIN, 0};
    char buffer[16];
    while (process_ > 0 && number.find('\n') == std::string::npos && ::poll(&wait, 1, 60000) > 0) {
      const ssize_t got = ::read(readEnd.Get(), buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, static_cast<size_t>(got));
    }
    readEnd.Reset();
    if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
  }
  ~Server() { End(); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  const std::string& Name() const { return name_; }
  void End() {
    if (process_ <= 0) return;
    ::kill(process_, SIGTERM);
    ::waitpid(process_, nullptr, 0);
    process_ = -1;
  }

 private:
  pid_t process_ = -1;
  std::string name_;
};

class Connection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_.Name().empty()) GTEST_SKIP() << "no Xvfb";
    display_ = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(display_, nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }
  Atom AtomOf(const char* name) { return XInternAtom(display_, name, False); }
  std::vector<unsigned long> Longs(Atom name, Atom type, long most) {
    return platform::x11::LongsOf(display_, window_, name, type, most);
  }
  void Put(const char* name, Atom type, int format, const void* data, int count) {
    XChangeProperty(display_, window_, AtomOf(name), type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), count);
    XSync(display_, False);
  }

  Server server_;
  Display* display_ = nullptr;
  ::Window window_ = 0;
};

TEST_F(Connection, PropertiesAreReadOnlyInTheirOwnTypeAndFormat) {
  const long numbers[] = {7, 8, 9};
  Put("NUMBERS", XA_CARDINAL, 32, numbers, 3);
  Put("_NET_WM_PID", XA_CARDINAL, 32, numbers, 1);
  Put("NAME", AtomOf("UTF8_STRING"), 8, "Grüße", static_cast<int>(std::string("Grüße").size()));
  const Atom utf8 = AtomOf("UTF8_STRING");
  struct Case {
    const char* what;
    std::vector<unsigned long> read, expected;
  } cases[] = {
      {"all of a 32-bit property", Longs(AtomOf("NUMBERS"), XA_CARDINAL, 10), {7, 8, 9}},
      {"at most two", Longs(AtomOf("NUMBERS"), XA_CARDINAL, 2), {7, 8}},
      {"another type", Longs(AtomOf("NUMBERS"), XA_WINDOW, 10), {}},
      {"an 8-bit property", Longs(AtomOf("NAME"), utf8, 10), {}},
      {"no such property", Longs(AtomOf("MISSING"), XA_CARDINAL, 10), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read, c.expected) << c.what;
  EXPECT_EQ(platform::x11::LongOf(display_, window_, AtomOf("NUMBERS"), XA_CARDINAL), 7u);
  EXPECT_EQ(platform::x11::LongOf(display_, window_, AtomOf("NAME"), XA_CARDINAL), 0u);
  EXPECT_EQ(platform::x11::ProcessOf(display_, window_), 7);
  EXPECT_EQ(platform::x11::TextOf(display_, window_, AtomOf("NAME"), utf8, 100), "Grüße");
  EXPECT_EQ(platform::x11::TextOf(display_, window_, AtomOf("NAME"), utf8, 4), "Grü");  // bytes
  EXPECT_EQ(platform::x11::TextOf(display_, window_, AtomOf("NUMBERS"), XA_CARDINAL, 100), "");
}

TEST_F(Connection, AWindowThatHasGoneHasNoProperties) {
  XDestroyWindow(display_, window_);
  platform::x11::ErrorTrap trap(display_);
  EXPECT_TRUE(platform::x11::LongsOf(display_, window_, XA_WM_NAME, XA_STRING, 4).empty());
  EXPECT_EQ(platform::x11::TextOf(display_, window_, XA_WM_NAME, XA_STRING, 4), "");
  EXPECT_FALSE(trap.Clean());
}

// A helper's connection whose server goes while the helper waits on it: the helper sees the
// break, and closing the connection afterwards from another thread returns (Xlib keeps such a
// connection locked for the thread that met the break). Run in a child process of its own, so
// that a close that waits for ever fails the test instead of hanging it.
TEST_F(Connection, AHelperConnectionThatBrokeIsClosedWithoutWaiting) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  platform::UniqueFd readEnd(ready[0]), writeEnd(ready[1]);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Display* helper = XOpenDisplay(server_.Name().c_str());
    if (!helper) ::_exit(2);
    platform::x11::Quiet(helper);
    XSelectInput(helper, DefaultRootWindow(helper), SubstructureNotifyMask);
    XSync(helper, False);
    if (::write(writeEnd.Get(), "r", 1) != 1) ::_exit(2);
    std::thread watch([helper] {
      while (!platform::x11::Broken(helper)) {
        while (!platform::x11::Broken(helper) && XPending(helper)) {
          XEvent event;
          XNextEvent(helper, &event);
        }
        pollfd wait{ConnectionNumber(helper), POLLIN, 0};
        ::poll(&wait, 1, 100);
      }
    });
    watch.join();
    platform::x11::Close(helper);
    ::_exit(platform::x11::Broken(helper) ? 3 : 0);
  }
  writeEnd.Reset();
  char sign = 0;
  const bool connected = ::read(readEnd.Get(), &sign, 1) == 1;
  readEnd.Reset();
  XCloseDisplay(display_);
  display_ = nullptr;
  server_.End();
  int status = -1;
  pid_t ended = 0;
  platform::fakes::Eventually([&] { return (ended = ::waitpid(child, &status, WNOHANG)) != 0; });
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "closing the broken connection waited for ever";
  }
  ASSERT_TRUE(connected) << "the helper could not connect";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The test plays the window manager: its window is the manager's, and a window counts as managed
// once the test lists it among the clients. A manager hands a new box the keyboard as it maps it,
// so a quick hand can answer the box and type on before the loan has found it among the clients:
// those keys are heard all the same, whether the box is found before it goes or not. Keys of
// another program's window made meanwhile are not the loan's.
TEST_F(Connection, AKeyLoanHearsABoxFromItsCreation) {
  const Atom clients = AtomOf("_NET_CLIENT_LIST");
  const ::Window root = DefaultRootWindow(display_);
  auto listClients = [&](std::vector<long> windows) {
    XChangeProperty(display_, root, clients, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(windows.data()),
                    static_cast<int>(windows.size()));
    XSync(display_, False);
  };
  XChangeProperty(display_, root, AtomOf("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&window_), 1);
  // The loan asks the manager to activate a box it found: the test hears that as a manager does.
  XSelectInput(display_, root, SubstructureRedirectMask);
  ::setenv("DISPLAY", server_.Name().c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  auto make = [&](const char* title) {
    const ::Window made = XCreateSimpleWindow(display_, root, 0, 0, 50, 50, 0, 0, 0);
    XStoreName(display_, made, title);
    XMapWindow(display_, made);
    XSync(display_, False);
    return made;
  };
  auto heard = [&](::Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) &&
           (attributes.all_event_masks & KeyPressMask);
  };
  auto type = [&](::Window to, KeySym symbol) {
    for (const int kind : {KeyPress, KeyRelease}) {
      XEvent key{};
      key.xkey.type = kind;
      key.xkey.display = display_;
      key.xkey.window = to;
      key.xkey.root = root;
      key.xkey.same_screen = True;
      key.xkey.keycode = XKeysymToKeycode(display_, symbol);
      XSendEvent(display_, to, False, kind == KeyPress ? KeyPressMask : KeyReleaseMask, &key);
    }
    XSync(display_, False);
  };
  const Atom activate = AtomOf("_NET_ACTIVE_WINDOW");
  auto activated = [&](::Window box) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.message_type == activate &&
          event.xclient.window == box)
        return true;
    }
    return false;
  };

  for (const bool foundBeforeItGoes : {true, false}) {
    SCOPED_TRACE(foundBeforeItGoes ? "found before it goes" : "gone before it is found");
    listClients({});
    platform::KeyboardBorrower borrower;
    borrower.title = "Box";
    platform::KeyboardLoan loan(borrower);
    const ::Window box = make("Box");
    const ::Window other = make("Other");
    ASSERT_TRUE(platform::fakes::Eventually([&] { return heard(box) && heard(other); }))
        << "a new window's keys are not heard before it is known as a client";
    type(box, XK_Return);
    type(box, XK_F1);
    type(other, XK_Escape);
    if (foundBeforeItGoes) {
      listClients({static_cast<long>(box), static_cast<long>(other)});
      ASSERT_TRUE(platform::fakes::Eventually([&] { return activated(box); }))
          << "the loan did not find the box";
    }
    listClients({static_cast<long>(other)});
    XDestroyWindow(display_, box);
    XSync(display_, False);

    std::vector<std::string> keys;
    for (const platform::LoanedKey& key : loan.End())
      keys.push_back(key.name + (key.down ? " down" : " up"));
    EXPECT_EQ(keys, (std::vector<std::string>{"Return down", "Return up", "F1 down", "F1 up"}));
    XDestroyWindow(display_, other);
    XSync(display_, False);
  }
}
}  // namespace
