// The visualiser's full-screen picture: a window over the whole desktop that shows a picture of
// a fixed logical size scaled to the screen, without changing the display mode. The window
// itself lives on the main thread; the drawing thread only fills the picture buffer and asks for
// it to be shown. Leaving (focus lost, or the window could not be made) is reported back as a
// request the drawing thread takes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/x11/display.h"

namespace platform {

class WindowSystem;

class FullScreenWindow {
 public:
  // Any thread: asks the main thread to cover the screen with a width x height picture; false
  // when there is no window system to show it.
  bool Open(int width, int height);
  // Any thread: asks the main thread to give the screen back.
  void Close();
  // Any thread: the picture as 4 bytes a pixel (blue, green, red, unused), pitch bytes a row,
  // held until Unlock; null when not open.
  uint8_t* Lock(int& pitch, int& width, int& height);
  // Shows what was drawn at the next pass of the main loop.
  void Unlock();
  // True once after the window lost the focus or could not be made.
  bool TakeLeaveRequest() { return leaveRequested_.exchange(false); }
  // Main thread: the window is on the screen.
  bool Shown() const { return shown_; }
  uint64_t Presented() const { return presented_; }

 private:
  void Create();
  void Destroy();
  void Present();

 public:
  // Main thread, as events arrive: the focus and the pointer of the full-screen window.
  void Watch(const void* event);

 private:

  std::mutex mutex_;
  std::vector<uint8_t> picture_;
  int width_ = 0, height_ = 0;
  bool open_ = false;          // guarded by mutex_
  bool presentPosted_ = false; // guarded by mutex_
  std::atomic<bool> leaveRequested_{false};
  std::atomic<uint64_t> presented_{0};
  // Main thread only.
  void* window_ = nullptr;
  void* renderer_ = nullptr;
  void* texture_ = nullptr;
  uint32_t windowId_ = 0;
  bool focused_ = false;
  bool shown_ = false;
  x11::Focus focusBefore_;  // who held the keys before full screen took them
};

FullScreenWindow& TheFullScreenWindow();

}  // namespace platform
