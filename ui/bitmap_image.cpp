/*
 * Works on 24-bit images whose pixels lie in a shared buffer, top row first. Load takes the buffer
 * of the cache's entry without copying it, while Allocate, CreateDib and the tiling methods go
 * through MakeLike, which drops the old buffer and makes a zeroed one. The copying and blending
 * methods clip first and then change pixels in place, so writing to a loaded image reaches each
 * image that shares its buffer.
 */
#include "ui/bitmap_image.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ui/bitmap_cache.h"

namespace ui {
namespace {

// Copies whole rows of an already clipped rectangle.
void CopyBlock(BitmapImage& target, int x, int y, const BitmapImage& source, int sx, int sy,
               int width, int height) {
  // Clipping can leave a negative size, which would turn into a huge byte count below.
  if (width <= 0 || height <= 0) return;
  const size_t bytes = static_cast<size_t>(width) * 3;
  for (int r = 0; r < height; ++r)
    std::memmove(target.Row(y + r) + x * 3, source.Row(sy + r) + sx * 3, bytes);
}

bool Inside(const BitmapImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.Width() && y < image.Height();
}

}  // namespace

BitmapImage::~BitmapImage() { Free(); }

int BitmapImage::StrideFor(int width) {
  return width <= 0 ? 0 : static_cast<int>((3LL * width + 3) & ~3LL);
}

// Forgets the file name without releasing its cache entry, whereas Free releases the entry but
// keeps the name and the tiling direction.
void BitmapImage::Reset() {
  context_.reset();
  pixels_.reset();
  width_ = height_ = byte_size_ = 0;
  reversed_tiling_ = false;
  owns_pixels_ = true;
  file_name_.clear();
}

void BitmapImage::Free() {
  context_.reset();
  pixels_.reset();
  width_ = height_ = byte_size_ = 0;
  BitmapCache::Release(file_name_);
}

// Sizes arrive as values, so callers may pass the very fields that Free clears. A negative height
// counts by its size: -10 gives 10 rows. A byte count of zero or above INT_MAX leaves the image
// empty, though with its context if one was asked for.
void BitmapImage::MakeLike(bool with_context, int width, int height) {
  Free();
  owns_pixels_ = true;
  if (with_context) context_ = std::make_unique<DrawingContext>(this);
  const long long rows = std::llabs(static_cast<long long>(height));
  const long long bytes = width <= 0 ? 0 : ((3LL * width + 3) & ~3LL) * rows;
  if (bytes <= 0 || bytes > INT_MAX) return;  // no pixels: empty
  pixels_ = std::make_shared<uint8_t[]>(static_cast<size_t>(bytes));  // zeroed: black
  width_ = width;
  height_ = static_cast<int>(rows);
  byte_size_ = static_cast<int>(bytes);
}

void BitmapImage::Allocate(int width, int height) { MakeLike(false, width, height); }

void BitmapImage::CreateDib(int width, int height) { MakeLike(true, width, height); }

bool BitmapImage::Load(const std::string& file_name) {
  Free();
  const BitmapData* data = BitmapCache::Get(file_name);
  if (!data) return false;
  pixels_ = data->pixels;
  width_ = data->width;
  height_ = data->height;
  byte_size_ = data->byte_size;
  file_name_ = file_name;
  owns_pixels_ = false;
  return true;
}

// Stacks the frames top to bottom: with fill '0', fill width 3, first 9 and count 2, number 009
// starts at row 0 and 010 at row frame_height. The first frame sets the size: bigger ones are cut,
// and a missing later one leaves its rows black. Returns 0 when the first cannot be read.
int BitmapImage::LoadSequence(const std::string& base, char fill, int fill_width,
                              const std::string& extension, int first, int count) {
  auto name_of = [&](int n) {
    std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) < fill_width)
      digits.insert(0, static_cast<size_t>(fill_width) - digits.size(), fill);
    return base + digits + "." + extension;
  };
  BitmapImage frame;
  frame.Load(name_of(first));
  const int frame_height = frame.Height();
  const long long strip = static_cast<long long>(std::max(count, 0)) * frame_height;
  Allocate(frame.Width(), strip > INT_MAX ? 0 : static_cast<int>(strip));
  for (int i = 0; i < count && frame_height > 0; ++i) {
    Paste(frame, 0, i * frame_height);
    frame.Free();
    if (i + 1 < count) frame.Load(name_of(first + i + 1));
  }
  return frame_height;
}

void BitmapImage::Clear() {
  if (pixels_) std::memset(pixels_.get(), 0, static_cast<size_t>(byte_size_));
}

void BitmapImage::FillFrom(const BitmapImage& source) {
  if (source.ByteSize() != 0)
    Tile(0, 0, source);
  else
    Clear();
}

// dx and dy are growth, not a position: width 100 with dx 20 becomes 120. The old pixels are
// dropped before the source is read, so the source must be another image.
void BitmapImage::Tile(int dx, int dy, const BitmapImage& source) {
  if (reversed_tiling_) return TileReversed(dx, dy, source);
  MakeLike(context_ != nullptr, width_ + dx, height_ + dy);
  TileRows(source, false);
}

void BitmapImage::TileReversed(int dx, int dy, const BitmapImage& source) {
  MakeLike(context_ != nullptr, width_ + dx, height_ + dy);
  TileRows(source, true);
}

void BitmapImage::TileRows(const BitmapImage& source, bool from_bottom) {
  if (Empty() || source.Empty()) return;
  if (width_ == source.Width() && height_ == source.Height()) {
    std::memcpy(Pixels(), source.Pixels(), static_cast<size_t>(byte_size_));
    return;
  }
  const int sw = source.Width(), sh = source.Height();
  for (int k = 0; k < height_; ++k) {
    const int row = from_bottom ? height_ - 1 - k : k;
    // From the bottom, 5 rows and a 3-row tile put source row 2 at row 4 and again at row 1, then
    // source row 1 at row 0, so the cut tile ends up at the top.
    const int source_row = from_bottom ? sh - 1 - k % sh : k % sh;
    uint8_t* out = Row(row);
    const uint8_t* in = source.Row(source_row);
    for (int x = 0; x < width_; x += sw)
      std::memcpy(out + x * 3, in, static_cast<size_t>(std::min(sw, width_ - x)) * 3);
  }
}

void BitmapImage::CopyOverlap(const BitmapImage& source) {
  if (Empty() || source.Empty()) return;
  CopyBlock(*this, 0, 0, source, 0, 0, std::min(width_, source.Width()),
            std::min(height_, source.Height()));
}

void BitmapImage::Paste(const BitmapImage& source, int x, int y) {
  // A start outside the image drops the whole paste, where BlitClipped would cut it.
  if (!Inside(*this, x, y) || source.Empty()) return;
  CopyBlock(*this, x, y, source, 0, 0, std::min(source.Width(), width_ - x),
            std::min(source.Height(), height_ - y));
}

void BitmapImage::CopyRect(const BitmapImage& source, int dx, int dy, int width, int height,
                           int sx, int sy) {
  if (!Inside(*this, dx, dy) || !Inside(source, sx, sy)) return;
  int w = std::min(source.Width() - sx, width_ - dx);
  int h = std::min(source.Height() - sy, height_ - dy);
  // A negative width or height stands for as much as fits.
  if (width >= 0) w = std::min(w, width);
  if (height >= 0) h = std::min(h, height);
  CopyBlock(*this, dx, dy, source, sx, sy, w, h);
}

void BitmapImage::BlendAlpha(const BitmapImage& source, int alpha, int x, int y) {
  if (!Inside(*this, x, y) || source.Empty()) return;
  // Alpha 0 leaves the target as it was; 255 stays just short of the source, as 200 over 0 gives
  // 51000 >> 8 = 199. 256 wraps to 0.
  const int a = alpha & 0xFF, keep = 256 - a;
  const int w = std::min(source.Width(), width_ - x), h = std::min(source.Height(), height_ - y);
  for (int r = 0; r < h; ++r) {
    uint8_t* d = Row(y + r) + x * 3;
    const uint8_t* s = source.Row(r);
    for (int i = 0; i < w * 3; ++i) d[i] = static_cast<uint8_t>((s[i] * a + keep * d[i]) >> 8);
  }
}

void BitmapImage::BlendMasked(const BitmapImage& source, const BitmapImage& mask, int x, int y) {
  if (!Inside(*this, x, y) || source.Empty() || mask.Empty()) return;
  // Each mask byte weighs its own channel: 128 mixes 200 over 100 to 150. Beyond the mask's edge
  // nothing changes.
  const int w = std::min({source.Width(), width_ - x, mask.Width()});
  const int h = std::min({source.Height(), height_ - y, mask.Height()});
  for (int r = 0; r < h; ++r) {
    uint8_t* d = Row(y + r) + x * 3;
    const uint8_t* s = source.Row(r);
    const uint8_t* m = mask.Row(r);
    for (int i = 0; i < w * 3; ++i)
      d[i] = static_cast<uint8_t>(((256 - m[i]) * d[i] + s[i] * m[i]) >> 8);
  }
}

void BitmapImage::ScaleChannels(int x, int y, int width, int height, float red, float green,
                                float blue) {
  // Clipped here so that a rectangle that runs past the image cannot write outside it.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // The right edge counts from the unclipped x: x -5 with width 20 covers columns 0 to 14. The sum
  // is made in 64 bits so that it cannot overflow.
  const int x1 = static_cast<int>(std::clamp<long long>(0LL + x + width, 0, width_));
  const int y1 = static_cast<int>(std::clamp<long long>(0LL + y + height, 0, height_));
  const float factors[3] = {blue, green, red};
  for (int r = y0; r < y1; ++r) {
    uint8_t* p = Row(r) + x0 * 3;
    for (int c = x0; c < x1; ++c, p += 3)
      for (int ch = 0; ch < 3; ++ch) {
        const float v = factors[ch] * p[ch];
        p[ch] = v >= 255.0f ? 255 : v <= 0.0f ? 0 : static_cast<uint8_t>(v);
      }
  }
}

void BlitClipped(BitmapImage& target, const BitmapImage& source, int sx, int sy, int width,
                 int height, int x, int y) {
  if (target.Empty() || source.Empty()) return;
  // Cut the left and top edges of both images, then the right and bottom ones.
  const int cut_x = std::max({0, -sx, -x}), cut_y = std::max({0, -sy, -y});
  // Both starts move by the same cut so the pixels stay matched: sx -3, x 2 and width 10 become sx
  // 0, x 5 and width 7.
  sx += cut_x, x += cut_x, width -= cut_x;
  sy += cut_y, y += cut_y, height -= cut_y;
  width = std::min({width, source.Width() - sx, target.Width() - x});
  height = std::min({height, source.Height() - sy, target.Height() - y});
  CopyBlock(target, x, y, source, sx, sy, width, height);
}

void DrawBitmapBlended(DrawingContext& context, const BitmapImage& base, const BitmapImage& over,
                       int x, int y, int alpha) {
  // The mix is made in a temporary image, so base and over stay unchanged. The second picture lies
  // at the top left of base and is cut to its size; x and y place the result in the context.
  BitmapImage blended;
  blended.CreateDib(base.Width(), base.Height());
  blended.CopyOverlap(base);
  blended.BlendAlpha(over, alpha, 0, 0);
  context.Blit(blended, 0, 0, blended.Width(), blended.Height(), x, y);
}

}  // namespace ui
