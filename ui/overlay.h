// A movable picture drawn over a target image that puts back what it covered.
#pragma once

#include "ui/bitmap_image.h"
#include "ui/surface_presenter.h"

namespace ui {

// Changes only the target's pixels; the caller brings the changed area to the screen.
// Order of use: Attach, (SetMask), Show, any MoveTo / SaveBackground / RestoreBackground, Hide;
// after Hide it can be shown again. Main thread only.
class Overlay {
 public:
  Overlay() = default;
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  // Remembers both (not owned); the overlay takes the picture's size.
  void Attach(BitmapImage& target, const BitmapImage& picture);
  // A per-channel mask (not owned) for the drawing, or null for constant alpha.
  void SetMask(const BitmapImage* mask) { mask_ = mask; }
  // Saves the target area at (x, y) that the picture will cover; draws nothing.
  void Show(int x, int y);
  // Puts the old area back, saves the new one and draws the picture there (through the mask
  // when one is set, the alpha is then unused; else with the alpha).
  void MoveTo(int x, int y, int alpha);
  // Saves the area at the current position again, after the caller redrew under the picture.
  void SaveBackground();
  // Puts the saved area back (the picture vanishes; the copy stays).
  void RestoreBackground();
  Rect GetRect() const { return {x_, y_, width_, height_}; }
  // Drops the mask, puts the saved area back and frees the copy.
  void Hide();

 private:
  BitmapImage* target_ = nullptr;
  const BitmapImage* picture_ = nullptr;
  const BitmapImage* mask_ = nullptr;
  BitmapImage saved_;
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace ui
