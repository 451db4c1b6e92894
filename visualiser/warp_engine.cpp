/*
 * Carries a picture through a vector field and back into itself, frame after frame. Create
 * allocates the buffers that the other steps test for; SelectField then writes the vectors,
 * AddSwirl may add to them, and BuildWarpMap turns them into a source index and four blend weights
 * per pixel. Warp reads those maps and not the vectors, so a changed field or zoom shows after the
 * next BuildWarpMap. The two frame pointers trade places after a warp, which makes its result the
 * next input.
 */
#include "visualiser/warp_effect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace visualiser {
namespace {

// Outside pixels are not moved but darkened in place by 235/256.
constexpr int kOutsideDarkening = 235;

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

template <typename T>
bool Allocate(std::vector<T>& v, size_t count) {
  try {
    v.assign(count, T{});
    return true;
  } catch (const std::bad_alloc&) {
    v.clear();
    return false;
  }
}

// Centre and field scales of each effect number; -1 leaves the value as it is.
struct FieldEntry {
  // Centres count in 1/4096 of the area: 2048 is the middle, and 4095 in an area of 480 rows gives
  // 480 * 4095 >> 12 = 479, the last row.
  int32_t centreX, centreY, scaleX, scaleY;
  void (*field)(EffectContext&);
};
// The position is the effect number. For ZoomField a scale of 4096 would mean no zoom; 3900
// samples nearer the centre and enlarges, 4200 samples farther out and shrinks. Rows with both
// scales at -1 belong to fields that read no scale.
const std::array<FieldEntry, 10> kFields = {{
    {-1, -1, -1, -1, &WarpEffect::ClearField},
    {2048, 2048, 3900, 3900, &WarpEffect::ZoomField},
    {2048, 2048, 3800, 3950, &WarpEffect::RotateZoomField},
    {2048, 2048, -1, -1, &WarpEffect::SwirlField},
    {2048, 2048, 3300, 3900, &WarpEffect::ZoomField},
    {2048, 4095, 2000, 2000, &WarpEffect::RippleField},
    {2048, 2048, -1, -1, &WarpEffect::WaveSwirlField},
    {3072, 0, 4200, 4200, &WarpEffect::ZoomField},
    {1024, 2048, 2000, 2000, &WarpEffect::DoubleVortexField},
    {-1, 2048, 4000, 4000, &WarpEffect::SineShiftField},
}};

}  // namespace

WarpEffect::WarpEffect() { pictureList[0] = kBrandPicture; }

void WarpEffect::SetError(const std::string& text) { errorText = text; }

bool WarpReady(const EffectContext& c) {
  const size_t pixels = static_cast<size_t>(c.pixelCount);
  return c.currentFrame && c.otherFrame && c.pixelCount > 0 && c.indexMap.size() >= pixels &&
         c.weightingMap.size() >= 4 * pixels && c.xVectors.size() >= pixels &&
         c.yVectors.size() >= pixels;
}

int WarpEffect::Create(EffectContext& c) {
  // Tested before Destroy, so a refused size leaves the existing images and maps in place.
  if (c.bitmapWidth < c.areaX + c.effectWidth || c.bitmapHeight < c.areaY + c.effectHeight) {
    SetError("Effektausschnitt zu groß für die gewünschte Bitmap!!");
    return 1;
  }
  Destroy(c);
  const size_t imageBytes = static_cast<size_t>(c.bitmapWidth) * 4 * c.bitmapHeight;
  for (auto& image : c.images) {
    if (!Allocate(image, imageBytes)) {
      SetError("Zuwenig Speicher für Vektormap!!");
      Destroy(c);
      return 1;
    }
  }
  // A true frameFlag goes with images[0] as the current frame; SwapFrames flips both together. The
  // pointers aim into the vectors, so they are set after the allocation.
  c.frameFlag = true;
  c.currentFrame = c.images[0].data();
  c.otherFrame = c.images[1].data();
  c.pictureFrame = c.images[2].data();
  const size_t pixels = static_cast<size_t>(std::max(c.effectWidth * c.effectHeight, 0));
  if (!Allocate(c.xVectors, pixels) || !Allocate(c.yVectors, pixels)) {
    SetError("Zuwenig Speicher für Vektormap!!");
    return 1;
  }
  if (!Allocate(c.indexMap, pixels)) {
    SetError("Zuwenig Speicher für Indexmap!!");
    return 1;
  }
  if (!Allocate(c.weightingMap, 4 * pixels)) {
    SetError("Zuwenig Speicher für Wichtungsmap!!");
    return 1;
  }
  if (!Allocate(c.punchMask, pixels)) {
    SetError("Zuwenig Speicher für Stanzmaske!!");
    return 1;
  }
  return 0;
}

void WarpEffect::Destroy(EffectContext& c) {
  // Swapping with an empty vector gives the memory back, which clear() would not. Create relies on
  // this so as not to hold old and new buffers at once.
  for (auto* v : {&c.xVectors, &c.yVectors, &c.indexMap}) std::vector<int32_t>().swap(*v);
  std::vector<uint8_t>().swap(c.weightingMap);
  std::vector<uint8_t>().swap(c.punchMask);
  for (auto& image : c.images) std::vector<uint8_t>().swap(image);
  c.currentFrame = c.otherFrame = c.pictureFrame = nullptr;
  currentPictureName.clear();
  pictureLoaded = false;
}

void WarpEffect::SwapFrames(EffectContext& c) {
  std::swap(c.currentFrame, c.otherFrame);
  c.frameFlag = !c.frameFlag;
}

void WarpEffect::BuildWarpMap(EffectContext& c) {
  if (!WarpReady(c)) return;
  // Vectors count 1/256 pixel, so their product with z counts 1/65536 pixel. At zoom 1.0 a vector
  // of 256 gives 256 * 192 = 49152, a move of 0.75 pixel.
  const int32_t z = static_cast<int32_t>(std::trunc(c.zoom.load() * 192));
  const int w = c.effectWidth, h = c.effectHeight;
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      const size_t p = static_cast<size_t>(i) * w + j;
      // 64-bit products clamped to 32 bits: a field grown by many swirls only lands outside.
      const int32_t dy = ClampToInt32(int64_t{z} * c.yVectors[p]);
      const int32_t dx = ClampToInt32(int64_t{z} * c.xVectors[p]);
      // The fraction and the whole pixels both round down, so they agree for negative moves: dx =
      // -16384 gives -1 pixel and e = 192, together -0.25.
      const int32_t e = (dx >> 8) & 255, f = (dy >> 8) & 255;
      const int64_t x = j + int64_t{dx >> 16}, y = i + int64_t{dy >> 16};
      uint8_t* weights = &c.weightingMap[4 * p];
      // The blend also reads the right and lower neighbours, so the last column and row are no
      // valid sources. The -1 tells Warp to ignore the weights.
      if (x < 0 || x >= w - 1 || y < 0 || y >= h - 1) {
        c.indexMap[p] = -1;
        continue;
      }
      // Counted in bitmap pixels from the start of the area; Warp adds areaStart.
      c.indexMap[p] = static_cast<int32_t>(x + y * c.bitmapWidth);
      // Bilinear weights in 1/256, rounded: e = 192 and f = 0 give 64, 192, 0 and 0.
      weights[0] = static_cast<uint8_t>(((256 - f) * (256 - e) + 127) >> 8);
      weights[1] = static_cast<uint8_t>((e * (256 - f) + 127) >> 8);
      weights[2] = static_cast<uint8_t>((f * (256 - e) + 127) >> 8);
      weights[3] = static_cast<uint8_t>((e * f + 127) >> 8);
      // No fraction: the 256 of w0 does not fit its byte.
      if ((weights[0] | weights[1] | weights[2] | weights[3]) == 0) weights[0] = 255;
    }
  }
}

namespace {

// One channel of the warp: (s w0 + r w1 + b w2 + d w3) x a >> 20, 255 above 0x0FFFFFFF. The
// weights add up to at most 258, so with a positive a the product fits 32 unsigned bits; a fade
// of 0 or below leaves nothing.
inline uint8_t WarpChannel(uint32_t weighted, uint32_t a) {
  const uint32_t sum = weighted * a;
  return sum > 0x0FFFFFFFu ? 255 : static_cast<uint8_t>(sum >> 20);
}

}  // namespace

void WarpEffect::Warp(EffectContext& c) {
  if (!WarpReady(c)) return;
  const int32_t fade = static_cast<int16_t>(c.fadeFactor);
  const uint32_t a = fade > 0 ? static_cast<uint32_t>(fade) : 0;
  const size_t row = static_cast<size_t>(c.rowBytes);
  const uint8_t* source = c.currentFrame + static_cast<size_t>(c.areaStart) * 4;
  const int32_t* indices = c.indexMap.data();
  const uint8_t* weights = c.weightingMap.data();
  for (int i = 0; i < c.effectHeight; ++i) {
    uint8_t* dest = c.PixelAt(c.otherFrame, 0, i);
    const uint8_t* same = c.PixelAt(c.currentFrame, 0, i);
    for (int j = 0; j < c.effectWidth; ++j, dest += 4, same += 4, ++indices, weights += 4) {
      const int32_t index = *indices;
      if (index < 0) {
        // The fade value plays no part here: 200 becomes 200 * 235 >> 8 = 183.
        for (int ch = 0; ch < 3; ++ch) dest[ch] = static_cast<uint8_t>(same[ch] * kOutsideDarkening >> 8);
        continue;
      }
      const uint32_t w0 = weights[0], w1 = weights[1], w2 = weights[2], w3 = weights[3];
      const uint8_t* s = source + static_cast<size_t>(index) * 4;
      const uint8_t* b = s + row;
      // For an unmoved pixel and a fade of 4000, a value of 200 becomes 200 * 255 * 4000 >> 20 =
      // 194.
      for (int ch = 0; ch < 3; ++ch)
        dest[ch] = WarpChannel(s[ch] * w0 + s[ch + 4] * w1 + b[ch] * w2 + b[ch + 4] * w3, a);
      dest[3] = 0;
    }
  }
  SwapFrames(c);
}

void WarpEffect::SelectField(EffectContext& c) {
  const int number = effectNumber;
  if (number < 0 || number >= static_cast<int>(kFields.size())) return;
  const FieldEntry& entry = kFields[static_cast<size_t>(number)];
  // Request 2 keeps the present centre, but the scales are still reloaded from the table.
  if (fieldRebuildRequest != 2) {
    if (entry.centreX >= 0) c.fieldCentreX = entry.centreX;
    if (entry.centreY >= 0) c.fieldCentreY = entry.centreY;
  }
  if (entry.scaleX >= 0) c.fieldScaleX = entry.scaleX;
  if (entry.scaleY >= 0) c.fieldScaleY = entry.scaleY;
  if (c.xVectors.size() < static_cast<size_t>(c.pixelCount) ||
      c.yVectors.size() < static_cast<size_t>(c.pixelCount))
    return;
  entry.field(c);
}

void WarpEffect::AddSwirl(EffectContext& c, int random) {
  if (c.xVectors.size() < static_cast<size_t>(c.pixelCount) ||
      c.yVectors.size() < static_cast<size_t>(c.pixelCount))
    return;
  const int sign = (random * 2 / 32768) == 1 ? 1 : -1;
  const int px = c.effectWidth * c.fieldCentreX >> 12, py = c.effectHeight * c.fieldCentreY >> 12;
  for (int i = 0; i < c.effectHeight; ++i) {
    for (int j = 0; j < c.effectWidth; ++j) {
      const int dx = j - px, dy = i - py;
      if (dx == 0 && dy == 0) continue;
      const double r = std::sqrt(double(dx) * dx + double(dy) * dy);
      const size_t p = static_cast<size_t>(i) * c.effectWidth + j;
      // Adds a vector about 512 long, two pixels before the zoom, at right angles to the line from
      // the centre: dx = 4, dy = 3 and sign 1 add 307 and -409. Repeated calls pile up until
      // SelectField overwrites the vectors.
      c.xVectors[p] = ClampToInt32(int64_t{c.xVectors[p]} + sign * static_cast<int64_t>(std::trunc(512 * dy / r)));
      c.yVectors[p] = ClampToInt32(int64_t{c.yVectors[p]} + sign * static_cast<int64_t>(std::trunc(-512 * dx / r)));
    }
  }
}

void ClearFrame(EffectContext& c) {
  if (!c.currentFrame) return;
  // Goes row by row because the bitmap may be wider than the area.
  for (int i = 0; i < c.effectHeight; ++i)
    std::fill_n(c.PixelAt(c.currentFrame, 0, i), static_cast<size_t>(c.effectWidth) * 4, uint8_t{0});
}

}  // namespace visualiser
