// A uniformly grey bar over a list that snaps to its rows (the drag-target highlight).
#pragma once

#include "ui/bitmap_image.h"
#include "ui/overlay.h"

namespace ui {

class WindowSurface;

// Held by value by the list and tree controls. Main thread only.
class HighlightBar : public Overlay {
 public:
  // Shows the bar (width x row height of the grey level, drawn over the surface's back buffer)
  // on first use, then moves it to the row under y, 2 pixels below the row boundary, while
  // top + offset <= y <= bottom - offset; elsewhere it stays where it is. Row boundaries lie at
  // multiples of the row height counted from `origin` (a list's rows begin at its top + 1, so a
  // list passes its top - 1 and the bar covers its rows wherever the list stands).
  void Track(WindowSurface& surface, int x, int y, int width, int row_height, int top,
             int bottom, int offset, int grey, int alpha, int origin = 0);
  // Takes the bar off the target; false when it was not shown.
  bool Hide();
  void InvalidateArea(WindowSurface& surface, int x, int y, int width, int height);
  bool Shown() const { return shown_; }

 private:
  BitmapImage bar_;
  bool shown_ = false;
};

}  // namespace ui
