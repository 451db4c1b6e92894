// The drawing side of one window: a back buffer the controls paint into, the operations that
// bring it to the screen, the window's shape and the text colour of its text drawings.
#pragma once

#include <string>
#include <vector>

#include "ui/bitmap_image.h"
#include "ui/region.h"
#include "ui/surface_presenter.h"
#include "ui/text_draw.h"

namespace ui {

class Font;

// Owned by its window; main thread only.
class WindowSurface : public DeviceContextProvider {
 public:
  WindowSurface() : curve_(MakeCoverageCurve()) {}
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;

  // The back buffer's drawing context.
  DrawingContext* DeviceContext() override { return back_buffer_.DeviceContext(); }

  // The on-screen window (not owned); set when the window has been created.
  void SetWindow(SurfacePresenter* window) { window_ = window; }
  SurfacePresenter* Window() const { return window_; }
  // Makes the back buffer anew at the window's size (black; the controls repaint it).
  void CreateBackBuffer(int width, int height) { back_buffer_.CreateDib(width, height); }
  BitmapImage& BackBuffer() { return back_buffer_; }
  // A context that draws straight onto the window, leaving the back buffer as it is.
  DrawingContext WindowContext() const { return DrawingContext(window_); }

  // The whole image at (x, y), clipped (nothing when (x, y) lies outside the back buffer).
  void DrawBitmap(const BitmapImage& image, int x, int y) { back_buffer_.Paste(image, x, y); }
  // The image's top-left width x height part at (x, y), clipped to both.
  void DrawBitmapRect(const BitmapImage& image, int x, int y, int width, int height) {
    back_buffer_.CopyRect(image, x, y, width, height, 0, 0);
  }
  // The text white into the target's context at its top-left, whatever x and y are.
  void DrawLabel(DeviceContextProvider& target, int x, int y, const std::string& text, int width,
                 int height);

  void InvalidateAll();
  void InvalidateArea(int x, int y, int width, int height);
  // Copies the rectangle of the back buffer onto the window now; no repaint of it stays queued.
  void Flush(int x, int y, int width, int height);

  // Reads a shape file into the region points; false (nothing changed) when it cannot be read.
  bool LoadRegion(const std::string& file_name);
  // Gives the window the shape of the points (winding rule); nothing without a polygon (fewer
  // than three points) or without a window.
  void ApplyRegion();
  // Moves the points of the right and lower halves by a resize's width and height changes.
  void StretchRegion(int dx, int dy) { StretchRegionPoints(region_, dx, dy); }
  const std::vector<RegionPoint>& RegionPoints() const { return region_; }

  // Colour 0x00BBGGRR of the text drawings.
  void SetTextColor(int colour) { text_colour_ = TextColourFromValue(colour); }
  TextColour GetTextColour() const { return text_colour_; }
  const CoverageCurve& Curve() const { return curve_; }

  int TextLineHeight(const Font& font) const { return ui::TextLineHeight(font); }
  // Text on a black maxW x maxH box in the back buffer; returns the text's width.
  int DrawText(int x, int y, const Font& font, const std::string& text, int max_width,
               int max_height) {
    return DrawTextOnBlack(back_buffer_, Paint(), x, y, font, text, max_width, max_height);
  }
  // Text over what the target shows; returns the text's width.
  int DrawTextInto(BitmapImage& target, int x, int y, const Font& font, const std::string& text,
                   int max_width, int max_height) {
    return DrawTextOver(target, Paint(), x, y, font, text, max_width, max_height);
  }
  void ReduceText(BitmapImage& output, const BitmapImage& work) const {
    ui::ReduceText(output, work, Paint());
  }
  void BlendText(BitmapImage& output, const BitmapImage& work) const {
    ui::BlendText(output, work, text_colour_);
  }

 private:
  TextPaint Paint() const { return {text_colour_, &curve_}; }

  SurfacePresenter* window_ = nullptr;
  BitmapImage back_buffer_;
  std::vector<RegionPoint> region_;
  TextColour text_colour_;  // white until a control sets its own
  CoverageCurve curve_;
};

}  // namespace ui
