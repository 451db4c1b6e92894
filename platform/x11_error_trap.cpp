/*
 * Sorts X errors between two process-wide handlers: one swallows those of connections listed as
 * quiet, the other serves a trap and raises a flag that all traps share. X reports errors late, so
 * a trap syncs at both ends and before it answers.
 */
#include "platform/x11_error_trap.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform::x11 {
namespace {

std::atomic<bool> errorSeen{false};

std::mutex quietMutex;
std::vector<Display*> quiet;           // guarded by quietMutex
XErrorHandler beforeQuiet = nullptr;  // the handler that the errors of other connections reach
bool quietInstalled = false;          // main thread

bool IsQuiet(Display* display) {
  std::lock_guard lock(quietMutex);
  return std::find(quiet.begin(), quiet.end(), display) != quiet.end();
}

int NoteError(Display* display, XErrorEvent*) {
  // A helper's error on a quiet connection must not make a trap on another connection fail.
  if (!IsQuiet(display)) errorSeen = true;
  return 0;
}

int DropQuietErrors(Display* display, XErrorEvent* error) {
  if (IsQuiet(display)) return 0;
  return beforeQuiet ? beforeQuiet(display, error) : 0;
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

void Quiet(Display* display) {
  // Installed once: a second pass would store DropQuietErrors as its own predecessor, and a loud
  // error would recurse without end.
  if (!quietInstalled) {  // main thread: no quiet connection is in use yet
    beforeQuiet = XSetErrorHandler(DropQuietErrors);
    quietInstalled = true;
  }
  std::lock_guard lock(quietMutex);
  quiet.push_back(display);
}

void Loud(Display* display) {
  std::lock_guard lock(quietMutex);
  std::erase(quiet, display);
}

}  // namespace platform::x11
