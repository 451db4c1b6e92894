// The place a drawing lands: an image's pixels or a window's screen, with a selected font.
#pragma once

#include <memory>

namespace ui {

class BitmapImage;
class FontHandle;
class SurfacePresenter;

// A memory context draws into an image (not owned); a window context draws straight onto a
// window through its presenter (not owned). Main thread only.
class DrawingContext {
 public:
  explicit DrawingContext(BitmapImage* image) : image_(image) {}
  explicit DrawingContext(SurfacePresenter* window) : window_(window) {}

  BitmapImage* Image() const { return image_; }
  SurfacePresenter* Window() const { return window_; }

  void SelectFont(std::shared_ptr<const FontHandle> font) { font_ = std::move(font); }
  const std::shared_ptr<const FontHandle>& SelectedFont() const { return font_; }

  // Plain copy of the width x height area of source at (sx, sy) to (x, y), clipped at every edge.
  void Blit(const BitmapImage& source, int sx, int sy, int width, int height, int x, int y);

 private:
  BitmapImage* image_ = nullptr;
  SurfacePresenter* window_ = nullptr;
  std::shared_ptr<const FontHandle> font_;
};

// Anything that offers a drawing context: images and window surfaces.
class DeviceContextProvider {
 public:
  virtual ~DeviceContextProvider() = default;
  // The context to draw into, or null when the object has none.
  virtual DrawingContext* DeviceContext() = 0;
};

}  // namespace ui
