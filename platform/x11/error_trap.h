// Errors and breaks of a connection. An ErrorTrap catches the errors of requests that may fail
// (a window gone meanwhile, a shared segment the server cannot reach), where Xlib's default
// handler would end the program; a Quiet connection, a helper's own, drops its errors and ends
// alone when it breaks. ErrorTrap: main thread only.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

class ErrorTrap {
 public:
  // Takes the errors of the requests sent from now on until the trap ends.
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits until the server has taken the requests sent so far; true when none of them failed.
  bool Clean();

 private:
  Display* display_;
  XErrorHandler previous_;
};

// A connection of its own that a helper thread uses, where a window may go at any moment: from
// now on its errors are dropped, whichever thread meets them, and its loss ends only that
// connection (its calls fail from then on, and Broken says so), never the process. Close ends it.
// Main thread, outside any ErrorTrap.
void Quiet(Display* display);
// Closes a Quiet connection and forgets it. One whose break another thread met is never touched
// again: Xlib keeps it locked for that thread, so any call on it would wait for ever; the end of
// the process takes it. Any thread, once no other uses the connection.
void Close(Display* display);
// True for a Quiet connection. Any thread.
bool IsQuiet(Display* display);
// True once a Quiet connection has lost its server: no thread but the one that met the break
// may call on it from then on. Any thread.
bool Broken(Display* display);

}  // namespace platform::x11
