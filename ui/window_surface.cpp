/*
 * Brings a window's back buffer and shape to the screen through the attached presenter; without
 * one, the repaint, flush and shape calls do nothing.
 */
#include "ui/window_surface.h"

#include <algorithm>

#include "ui/font.h"

namespace ui {

void WindowSurface::DrawLabel(DeviceContextProvider& target, int /*x*/, int /*y*/,
                              const std::string& text, int width, int height) {
  DrawWhiteText(target.DeviceContext(), text, width, height);
}

void WindowSurface::InvalidateAll() {
  if (window_) window_->InvalidateAll();
}

void WindowSurface::InvalidateArea(int x, int y, int width, int height) {
  if (window_) window_->Invalidate({x, y, width, height});
}

void WindowSurface::Flush(int x, int y, int width, int height) {
  if (!window_) return;
  window_->Present(back_buffer_, x, y, width, height, x, y);
  window_->Validate({x, y, width, height});
}

bool WindowSurface::LoadRegion(const std::string& file_name) {
  auto points = ReadRegionFile(file_name);
  if (!points) return false;
  // Only the points change here; the window keeps its present shape until ApplyRegion is called.
  region_ = std::move(*points);
  return true;
}

void WindowSurface::ApplyRegion() {
  if (!window_ || region_.size() < 3) return;
  // The window's size; before the back buffer exists, the polygon's own extent.
  int width = back_buffer_.Width(), height = back_buffer_.Height();
  // The largest x and y among the points set the raster's size: (0, 0), (200, 0) and (200, 90)
  // give 200 x 90.
  if (back_buffer_.Empty())
    for (const RegionPoint& p : region_) {
      width = std::max(width, p.x);
      height = std::max(height, p.y);
    }
  window_->SetShape(RasterisePolygon(region_, width, height));
}

}  // namespace ui
