// What a window surface needs of its on-screen window; the platform's windows implement it.
#pragma once

namespace ui {

class BitmapImage;
struct RegionMask;

// A rectangle in window pixels: left, top, width, height.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// The screen side of one window. Main thread only.
class SurfacePresenter {
 public:
  virtual ~SurfacePresenter() = default;
  // Copies the width x height area of image at (sx, sy) onto the window at (x, y) now.
  virtual void Present(const BitmapImage& image, int sx, int sy, int width, int height, int x,
                       int y) = 0;
  // Queues a repaint of the area from the back buffer at the next paint; never erases.
  virtual void Invalidate(const Rect& area) = 0;
  // Queues a repaint of the whole window.
  virtual void InvalidateAll() = 0;
  // Drops any queued repaint of the area.
  virtual void Validate(const Rect& area) = 0;
  // Makes the mask the window's shape, redrawing it.
  virtual void SetShape(const RegionMask& shape) = 0;
};

}  // namespace ui
