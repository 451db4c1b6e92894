/*
 * Holds each window as a record in windows_: drawing goes into the record's pixel vector, which
 * LockFrame lends out by pointer and PixelAt reads back. Push queues input at the back and Poll
 * takes it from the front, both under mutex_, which does not cover the window records.
 */
#include "platform/fakes/fake_window_backend.h"

namespace platform {

bool FakeWindowBackend::CreateWindow(WindowId id, const std::string& title, const Area& area,
                                     WindowRole role) {
  if (failCreate) return false;
  NativeWindow& window = windows_[id];
  window.title = title;
  window.role = role;
  Place(id, area);
  return true;
}

void FakeWindowBackend::Show(WindowId id, bool shown, bool minimized) {
  NativeWindow& window = windows_[id];
  window.shown = shown;
  window.minimized = minimized;
}

void FakeWindowBackend::Place(WindowId id, const Area& area) {
  NativeWindow& window = windows_[id];
  window.area = area;
  // A mere move clears the picture too, and a pointer that LockFrame gave earlier must not be used
  // after this.
  window.frame.assign(static_cast<size_t>(area.width) * area.height, 0);
}

Frame FakeWindowBackend::LockFrame(WindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end() || it->second.frame.empty()) return {};
  Frame frame;
  frame.pixels = it->second.frame.data();
  // The pitch counts pixels, not bytes.
  frame.pitch = frame.width = it->second.area.width;
  frame.height = it->second.area.height;
  frame.redShift = redShift, frame.greenShift = greenShift, frame.blueShift = blueShift;
  return frame;
}

bool FakeWindowBackend::Poll(BackendInput& input) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before the queue is looked at, so a poll that finds nothing counts too.
  ++reads;
  if (inputs_.empty()) return false;
  input = inputs_.front();
  inputs_.pop_front();
  return true;
}

// No input can come while a test waits: a wait with no limit returns at once.
void FakeWindowBackend::Wait(Millis ms) {
  if (ms < 0) return;
  waited += ms;
  clock_.Sleep(ms);
}

void FakeWindowBackend::Push(const BackendInput& input) {
  std::lock_guard<std::mutex> lock(mutex_);
  inputs_.push_back(input);
}

FakeWindowBackend::NativeWindow* FakeWindowBackend::Window(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

uint32_t FakeWindowBackend::PixelAt(WindowId id, int x, int y) {
  NativeWindow* window = Window(id);
  if (!window || x < 0 || y < 0 || x >= window->area.width || y >= window->area.height) return 0;
  // Rows lie without gaps: in a window 100 wide, x 5 and y 2 give index 205.
  return window->frame[static_cast<size_t>(y) * window->area.width + x];
}

}  // namespace platform
