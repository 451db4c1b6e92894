/*
 * Shows a grey overlay bar and moves it to the list row under a given y.
 */
#include "ui/highlight_bar.h"

#include <cstring>

#include "ui/window_surface.h"

namespace ui {

void HighlightBar::Track(WindowSurface& surface, int x, int y, int width, int row_height, int top,
                         int bottom, int offset, int grey, int alpha, int origin) {
  if (row_height <= 0) return;  // no rows to snap to
  if (!shown_) {
    // Size and grey are taken only here; later calls just move the bar until Hide lets it be made
    // again.
    bar_.Allocate(width, row_height);
    if (!bar_.Empty())
      std::memset(bar_.Pixels(), grey & 0xFF, static_cast<size_t>(bar_.ByteSize()));
    Attach(surface.BackBuffer(), bar_);
    Show(x, y);
    shown_ = true;
  }
  if (y < top + offset || y > bottom - offset) return;
  const int v = y - offset - origin;
  // With y 47, offset 5, origin 1 and rows of 20, v is 41 and the bar goes to 43.
  MoveTo(x, origin + v - v % row_height + 2, alpha);
}

bool HighlightBar::Hide() {
  if (!shown_) return false;
  Overlay::Hide();
  shown_ = false;
  return true;
}

void HighlightBar::InvalidateArea(WindowSurface& surface, int x, int y, int width, int height) {
  surface.InvalidateArea(x, y, width, height);
}

}  // namespace ui
