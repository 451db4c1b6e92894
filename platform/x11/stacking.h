// Whose window the screen shows at a point of one of the program's windows: the program's own
// (its windows, or a window manager's frame around one of them) or another program's lying over
// it. Asked up to 25 times a second by the visualiser's frame thread, on a connection of its own:
// one round trip a question while the window at the point stays the same one. Off X11 every
// answer is "the program's own".
#pragma once

#include <memory>


namespace platform {

class StackingProbe {
 public:
  StackingProbe();
  // Main thread.
  ~StackingProbe();
  StackingProbe(const StackingProbe&) = delete;
  StackingProbe& operator=(const StackingProbe&) = delete;

  // Main thread, while no other thread asks: the top-level X window whose points are asked
  // about from now on (0: none).
  void Watch(unsigned long window);
  // One thread at a time: true when the topmost window at (x, y) of the watched window's client
  // area belongs to another process.
  bool OtherProcessAt(int x, int y);

 private:
  struct Server;  // the X side: the connection and what the last question found
  std::unique_ptr<Server> server_;
};

}  // namespace platform
