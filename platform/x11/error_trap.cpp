#include "platform/x11/error_trap.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::x11 {
namespace {

std::atomic<bool> errorSeen{false};

std::mutex quietMutex;
std::vector<Display*> quiet;           // guarded by quietMutex
// The quiet ones that lost their server, with the thread that met the loss; quietMutex.
std::map<Display*, std::thread::id> broken;
XErrorHandler beforeQuiet = nullptr;  // the handler that the errors of other connections reach
XIOErrorHandler beforeQuietIO = nullptr;  // the handler that other broken connections reach
bool quietInstalled = false;          // main thread

int NoteError(Display* display, XErrorEvent*) {
  if (!IsQuiet(display)) errorSeen = true;
  return 0;
}

int DropQuietErrors(Display* display, XErrorEvent* error) {
  if (IsQuiet(display)) return 0;
  return beforeQuiet ? beforeQuiet(display, error) : 0;
}

// Xlib's handler of a broken connection is one for the whole process: a quiet connection's
// break goes back to Xlib, whose exit handler (below) then keeps the process.
int SpareQuietConnections(Display* display) {
  if (IsQuiet(display) || !beforeQuietIO) return 0;
  return beforeQuietIO(display);
}

// Xlib calls this after the broken-connection handler, on the thread that met the break;
// returning (rather than exiting) leaves the connection broken for good, and locked for that
// thread: a call from any other waits for ever.
void KeepTheProcess(Display* display, void*) {
  std::lock_guard lock(quietMutex);
  broken.emplace(display, std::this_thread::get_id());
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  XSync(display_, False);
  errorSeen = false;
  previous_ = XSetErrorHandler(NoteError);
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
}

bool ErrorTrap::Clean() {
  XSync(display_, False);
  return !errorSeen;
}

bool IsQuiet(Display* display) {
  std::lock_guard lock(quietMutex);
  return std::find(quiet.begin(), quiet.end(), display) != quiet.end();
}

bool Broken(Display* display) {
  std::lock_guard lock(quietMutex);
  return broken.count(display) > 0;
}

void Quiet(Display* display) {
  if (!quietInstalled) {  // main thread: no quiet connection is in use yet
    beforeQuiet = XSetErrorHandler(DropQuietErrors);
    beforeQuietIO = XSetIOErrorHandler(SpareQuietConnections);
    quietInstalled = true;
  }
  XSetIOErrorExitHandler(display, KeepTheProcess, nullptr);
  std::lock_guard lock(quietMutex);
  quiet.push_back(display);
}

void Close(Display* display) {
  bool touchable = true;
  {
    std::lock_guard lock(quietMutex);
    const auto it = broken.find(display);
    if (it != broken.end()) touchable = it->second == std::this_thread::get_id();
  }
  // Still quiet while it closes: what the close meets ends no more than the connection.
  if (touchable) XCloseDisplay(display);
  std::lock_guard lock(quietMutex);
  std::erase(quiet, display);
  broken.erase(display);
}

}  // namespace platform::x11
