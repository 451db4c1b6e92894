// The full-screen output of the visualiser: the whole display at a fixed size, its surface, the
// black backdrop behind it and the pointer. The platform implements it; tests use a fake.
#pragma once

#include <cstdint>

namespace visualiser {

// A locked display surface: pixels of `depth` bits, `pitch` bytes a row.
struct SurfaceLock {
  uint8_t* pixels = nullptr;
  int32_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
};

class FullScreenDisplay {
 public:
  virtual ~FullScreenDisplay() = default;
  // Takes the display at width x height with depth bits a pixel; false when refused.
  virtual bool Open(int32_t width, int32_t height, int32_t depth) = 0;
  // Gives the display back; true when it was held.
  virtual bool Close() = 0;
  // The surface's pixels until Unlock; false when the lock fails.
  virtual bool Lock(SurfaceLock& lock) = 0;
  virtual void Unlock() = 0;
  virtual void ShowBackdrop() = 0;
  virtual void HideBackdrop() = 0;
  virtual void ShowCursor() = 0;
  virtual void MoveCursor(int32_t x, int32_t y) = 0;
};

}  // namespace visualiser
