/*
 * Sends one copy to the image or the window's presenter, whichever the constructor set; the other
 * pointer stays null.
 */
#include "ui/drawing_context.h"

#include "ui/bitmap_image.h"
#include "ui/surface_presenter.h"

namespace ui {

void DrawingContext::Blit(const BitmapImage& source, int sx, int sy, int width, int height, int x,
                          int y) {
  if (image_) BlitClipped(*image_, source, sx, sy, width, height, x, y);
  if (window_) window_->Present(source, sx, sy, width, height, x, y);
}

}  // namespace ui
