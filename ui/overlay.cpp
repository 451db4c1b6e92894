/*
 * Moves a picture over a target image by keeping a copy of the pixels it covers and writing that
 * copy back before each move and on hiding.
 */
#include "ui/overlay.h"

namespace ui {

void Overlay::Attach(BitmapImage& target, const BitmapImage& picture) {
  target_ = &target;
  picture_ = &picture;
  width_ = picture.Width();
  height_ = picture.Height();
}

void Overlay::Show(int x, int y) {
  saved_.Allocate(width_, height_);
  x_ = x;
  y_ = y;
  SaveBackground();
}

void Overlay::MoveTo(int x, int y, int alpha) {
  if (!target_ || !picture_) return;
  // The copy belongs at the old position, so it goes back before x_ and y_ change.
  RestoreBackground();
  x_ = x;
  y_ = y;
  SaveBackground();
  if (mask_)
    target_->BlendMasked(*picture_, *mask_, x, y);
  else
    target_->BlendAlpha(*picture_, alpha, x, y);
}

void Overlay::SaveBackground() {
  if (target_) saved_.CopyRect(*target_, 0, 0, width_, height_, x_, y_);
}

void Overlay::RestoreBackground() {
  if (target_) target_->CopyRect(saved_, x_, y_, width_, height_, 0, 0);
}

void Overlay::Hide() {
  mask_ = nullptr;
  RestoreBackground();
  saved_.Free();
}

}  // namespace ui
