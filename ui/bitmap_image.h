// 24-bit pictures and back buffers: blue, green, red bytes, rows top down, each row padded to
// four bytes. All composition is done here on the pixel bytes in integer arithmetic.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/drawing_context.h"

namespace ui {

class BitmapImage : public DeviceContextProvider {
 public:
  BitmapImage() = default;
  ~BitmapImage() override;
  BitmapImage(const BitmapImage&) = delete;
  BitmapImage& operator=(const BitmapImage&) = delete;

  // Bytes per row for a width: 3 per pixel rounded up to a multiple of 4.
  static int StrideFor(int width);

  // Empty again without releasing anything (owns pixels on, file name empty).
  void Reset();
  // Gives up the pixels (shared ones stay alive for their other users), then ends the cache
  // entry of the remembered file name; the name itself stays.
  void Free();
  // A plain buffer of width x abs(height), cleared to black.
  void Allocate(int width, int height);
  // Like Allocate, plus a drawing context of its own that text and blits can target.
  void CreateDib(int width, int height);
  // Shares the pixels of the file's cache entry; false (image empty, name kept) when the file is
  // missing or is no usable 24-bit BMP.
  bool Load(const std::string& file_name);
  // One vertical strip of the numbered files base + number + "." + extension, numbers padded on
  // the left with fill to fill_width; returns the height of one frame (0 when the first is missing).
  int LoadSequence(const std::string& base, char fill, int fill_width, const std::string& extension,
                   int first, int count);

  void Clear();
  // Re-makes the image at its own size covered with the source's pattern (black without one).
  void FillFrom(const BitmapImage& source);
  // Re-makes the image at (width + dx) x (height + dy), filled with the source repeated from the
  // top-left corner (from the bottom-left one while reversed tiling is set).
  void Tile(int dx, int dy, const BitmapImage& source);
  void TileReversed(int dx, int dy, const BitmapImage& source);

  void CopyOverlap(const BitmapImage& source);
  // Whole source to (x, y); nothing unless (x, y) lies inside this image; cut at right and bottom.
  void Paste(const BitmapImage& source, int x, int y);
  // width x height from source (sx, sy) to (dx, dy); nothing unless both corners lie inside their
  // images; a negative width or height means as much as fits.
  void CopyRect(const BitmapImage& source, int dx, int dy, int width, int height, int sx, int sy);
  // Per-channel blend through a mask image laid over the source: d' = ((256-m)d + sm) >> 8.
  void BlendMasked(const BitmapImage& source, const BitmapImage& mask, int x, int y);
  // Constant blend with the low byte of alpha: d' = (sa + (256-a)d) >> 8.
  void BlendAlpha(const BitmapImage& source, int alpha, int x, int y);
  // Multiplies the channels of a rectangle (clipped to the image), each result at most 255.
  void ScaleChannels(int x, int y, int width, int height, float red, float green, float blue);

  DrawingContext* DeviceContext() override { return context_.get(); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return StrideFor(width_); }
  int ByteSize() const { return byte_size_; }
  bool Empty() const { return pixels_ == nullptr; }
  uint8_t* Pixels() { return pixels_.get(); }
  const uint8_t* Pixels() const { return pixels_.get(); }
  uint8_t* Row(int y) { return pixels_.get() + static_cast<size_t>(y) * Stride(); }
  const uint8_t* Row(int y) const { return pixels_.get() + static_cast<size_t>(y) * Stride(); }
  // Shared with other users of the same buffer (a cache entry or other images).
  const std::shared_ptr<uint8_t[]>& SharedPixels() const { return pixels_; }
  bool OwnsPixels() const { return owns_pixels_; }
  bool ReversedTiling() const { return reversed_tiling_; }
  void SetReversedTiling(bool on) { reversed_tiling_ = on; }
  const std::string& FileName() const { return file_name_; }

 private:
  void MakeLike(bool with_context, int width, int height);
  void TileRows(const BitmapImage& source, bool from_bottom);

  std::unique_ptr<DrawingContext> context_;
  std::shared_ptr<uint8_t[]> pixels_;
  int width_ = 0;
  int height_ = 0;
  int byte_size_ = 0;
  bool reversed_tiling_ = false;
  bool owns_pixels_ = true;
  std::string file_name_;
};

// Plain copy of the width x height area of source at (sx, sy) to (x, y) of target, clipped at
// every edge of both images.
void BlitClipped(BitmapImage& target, const BitmapImage& source, int sx, int sy, int width,
                 int height, int x, int y);

// Draws base blended with over (base x (256-alpha)/256 + over x alpha/256) at (x, y) into the
// context, without touching any back buffer.
void DrawBitmapBlended(DrawingContext& context, const BitmapImage& base, const BitmapImage& over,
                       int x, int y, int alpha);

}  // namespace ui
