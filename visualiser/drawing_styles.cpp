/*
 * Turns scope offsets and spectrum values into coloured pixels of the current frame, clipped to
 * the drawn area. The dots and the bars get height and colour of a column from LookUp, which
 * interpolates the spectrum and passes it through HoldPeak; the band bars use HoldPeak directly
 * with band numbers as slots. That hold array is shared and changes with each call, so one call
 * per frame is assumed and a change of style needs it cleared. The two scopes keep no state
 * between calls.
 */
#include "visualiser/drawing_styles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace visualiser {
namespace {

uint8_t ByteOf(uint32_t color, int shift) { return static_cast<uint8_t>(color >> shift); }

// The spectrum value at bin position lo + fr / 4096; the bin above the top counts as 0.
int32_t SpectrumAt(const EffectContext& c, size_t bin) {
  return bin < c.logSpectrum.size() && bin < static_cast<size_t>(c.fftSize / 2) ? c.logSpectrum[bin] : 0;
}

// The held spectrum value of a column (or band) slot: below the held value it is raised to it,
// and the held value decays.
int32_t HoldPeak(EffectContext& c, size_t slot, int32_t v) {
  // A slot without storage is shown unheld. Otherwise what is stored is the shown value less the
  // decay: held 1000, new 300 and decay 256 return 1000 and leave 744 for the next frame.
  if (slot >= c.peakHold.size()) return v;
  if (v < c.peakHold[slot]) v = c.peakHold[slot];
  c.peakHold[slot] = static_cast<int16_t>(std::max(v - c.peakDecay, 0));
  return v;
}

struct ColumnLevel {
  int32_t height;       // in rows
  uint32_t color;
};

// The log-frequency look-up of column a with its peak hold: height and palette colour.
ColumnLevel LookUp(EffectContext& c, int a) {
  const int half = c.fftSize / 2;
  // Column a looks at bin half^(a / (width - 1)) - 1, so the first column gets bin 0 and the last
  // one half - 1. With half = 512 and 640 columns, column 213 lands at about bin 7 and column 426
  // at about bin 63.
  const double g = c.effectWidth > 1 ? std::log(static_cast<double>(half)) / (c.effectWidth - 1) : 0;
  const double x = std::exp(a * g) - 1;
  const auto lo = static_cast<size_t>(std::trunc(x));
  const auto fr = static_cast<int32_t>(std::trunc((x - std::floor(x)) * 4096));
  // At the last column this is bin half, which SpectrumAt reads as 0.
  const size_t hi = std::min(lo + 1, static_cast<size_t>(half));
  int32_t v = (SpectrumAt(c, lo) * (4096 - fr) + SpectrumAt(c, hi) * fr) >> 12;
  v = HoldPeak(c, static_cast<size_t>(a), v);
  // With 360 rows, v = 4096 and scaleY = 8192 this is 1440 * 8192 >> 17 = 90 rows.
  const int32_t h = static_cast<int32_t>((int64_t{c.effectHeight} * v >> 10) * c.scaleY >> 17);
  // One palette entry covers 16 spectrum values: 1000 takes entry 62.
  const size_t ci = v >= 4096 ? 255 : static_cast<size_t>(v >> 4);
  return {h, ColorOf(c.palette[ci])};
}

void Put(EffectContext& c, int x, int y, uint32_t color) {
  if (c.InArea(x, y)) PutColor(c.PixelAt(c.currentFrame, x, y), color);
}

}  // namespace

uint32_t ScaleColor(double factor, uint32_t color) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double v = std::min(255.0, std::trunc(ByteOf(color, shift) * factor));
    // A negative factor ends as black instead of wrapping.
    out |= static_cast<uint32_t>(std::max(v, 0.0)) << shift;
  }
  return out;
}

uint32_t BlendColors(double t, uint32_t a, uint32_t b) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= static_cast<uint32_t>(std::trunc((1 - t) * ByteOf(a, shift) + t * ByteOf(b, shift))) << shift;
  return out;
}

void DrawScope(EffectContext& c) {
  if (!c.currentFrame || c.effectWidth < 1) return;
  const auto& offsets = c.scopeChannel == 1 ? c.leftOffsets : c.rightOffsets;
  if (offsets.size() < static_cast<size_t>(c.effectWidth)) return;
  const int32_t k = c.scaleY;
  // At least 1, because plot divides by it. With 360 rows and a scale of 1024 it is 90: 45 rows
  // off the baseline give a factor of 4096 + 3072 = 7168, or 1.75 times the colour.
  const int64_t norm = std::max<int64_t>(int64_t{c.effectHeight} * k >> 12, 1);
  // Brighter with the distance from the baseline: three quarters of the colour on it.
  auto plot = [&](int column, int32_t d) {
    const int y = c.baselineY - d;
    if (!c.InArea(column, y)) return;
    const int64_t l = std::abs(int64_t{d}) * 8192 / norm + 3072;
    uint32_t color = 0;
    for (int shift = 0; shift < 24; shift += 8)
      color |= static_cast<uint32_t>(std::min<int64_t>(255, ByteOf(c.drawingColor, shift) * l >> 12)) << shift;
    PutColor(c.PixelAt(c.currentFrame, column, y), color);
  };
  int32_t d = offsets[0] * k >> 12;
  for (int i = 0; i + 1 < c.effectWidth; ++i) {
    // The jump to the next column is drawn as a vertical run so that the trace has no gaps: the
    // first half in this column, the rest in the next. From 0 to 5, rows 0, 1, 2 go to column i
    // and 3, 4 to column i + 1; d then stands at 5 for the next round.
    const int32_t e = (offsets[static_cast<size_t>(i) + 1] * k >> 12) - d;
    const int step = e > 0 ? 1 : -1;
    const int32_t size = std::abs(e);
    if (size == 0) plot(i, d);
    for (int32_t n = 0; n < (size + 1) / 2; ++n, d += step) plot(i, d);
    for (int32_t n = 0; n < size / 2; ++n, d += step) plot(i + 1, d);
  }
}

void DrawSpectrumDots(EffectContext& c) {
  if (!c.currentFrame) return;
  for (int a = 0; a < c.effectWidth; ++a) {
    // Looked up even if the dot falls outside, so that its held peak goes on decaying.
    const ColumnLevel level = LookUp(c, a);
    if (level.height <= c.baselineY) Put(c, a, c.baselineY - level.height, level.color);
  }
}

void DrawSpectrumBars(EffectContext& c) {
  if (!c.currentFrame) return;
  for (int a = 0; a < c.effectWidth; a += 2) {
    const ColumnLevel level = LookUp(c, a);
    const int32_t n = std::min(level.height, c.baselineY);
    for (int32_t k = 0; k < n; ++k) Put(c, a, c.baselineY - k, level.color);
    // Starts at 1 because the baseline row is already drawn.
    for (int32_t k = 1; k < n; ++k) Put(c, a, c.baselineY + k, level.color);
  }
}

void DrawBandBars(EffectContext& c) {
  if (!c.currentFrame) return;
  const int m = c.edgeBand, bands = c.fftStages, half = c.fftSize / 2;
  if (bands <= 0 || half < 2) return;
  const int b = (c.effectWidth - 2 * m) / bands;
  // The bar takes about three quarters of its band: with b = 64 it is 48 wide after a gap of 16.
  const int n = (b >> 2) + (b >> 1);
  const int64_t fill = std::max<int64_t>(int64_t{c.scaleY} * c.effectHeight >> 15, 1);
  int x0 = m + b / 4;
  for (int i = 0; i < bands && static_cast<size_t>(i) < c.bandPeaks.size() &&
                  static_cast<size_t>(i) < c.bandSpeeds.size();
       ++i, x0 += b) {
    const int centre = std::min(1 << std::min(i, 30), half - 1);
    int32_t d = SpectrumAt(c, static_cast<size_t>(centre));
    // For powers of two these ranges join without a gap: centre 8 covers bins 7 to 12, centre 16
    // covers 13 to 24.
    for (int j = ((centre >> 1) | (centre >> 2)) + 1; j <= std::min(centre | (centre >> 1), half); ++j)
      d = std::max(d, SpectrumAt(c, static_cast<size_t>(j)));
    d = HoldPeak(c, static_cast<size_t>(i), d);
    int32_t& peak = c.bandPeaks[static_cast<size_t>(i)];
    int32_t& speed = c.bandSpeeds[static_cast<size_t>(i)];
    // A louder band throws its peak line upwards; negative speed means rising.
    if (peak < d) {
      peak = d;
      speed = -8192;
    }
    const int32_t h = static_cast<int32_t>(std::min<int64_t>(
        (int64_t{d} * c.effectHeight >> 10) * c.scaleY >> 17, c.baselineY));
    for (int32_t k = 0; k < (h + 1) / 2 && h > 0; ++k) {
      // Rows are 2 * k, so 512 * k here and 256 * o for the line give both the same colour at the
      // same height.
      const uint32_t color = ColorOf(c.palette[static_cast<size_t>(std::min<int64_t>(512 * k / fill, 255))]);
      for (int x = x0; x < x0 + n; ++x) Put(c, x, c.baselineY - 2 * k, color);
    }
    int32_t o = static_cast<int32_t>(std::min<int64_t>(
        c.scaleY * (int64_t{c.effectHeight} * peak >> 10) >> 17, c.baselineY - 1));
    // Made even so that the line falls on the rows the bar uses.
    o += o & 1;
    const uint32_t lineColor = ColorOf(c.palette[static_cast<size_t>(std::clamp<int64_t>(256 * int64_t{o} / fill, 0, 255))]);
    for (int x = x0; x < x0 + n; ++x) Put(c, x, c.baselineY - o, lineColor);
    // The peak falls under gravity and bounces off 0 at three eighths of its speed.
    speed += c.bandGravity;
    peak = static_cast<int32_t>((int64_t{peak} * 512 - speed) >> 9);
    if (peak < 0) {
      peak = -peak;
      // A falling speed of 800 becomes 100 - 400 = -300, upwards again.
      speed = (speed >> 3) - (speed >> 1);
    }
  }
}

void DrawStereoscope(EffectContext& c) {
  if (!c.currentFrame || c.effectWidth < 1) return;
  const size_t width = static_cast<size_t>(c.effectWidth);
  if (c.leftOffsets.size() < width || c.rightOffsets.size() < width) return;
  const int32_t kx = c.scaleX, ky = c.scaleY;
  // The distance from the area's centre at which the colour table ends: for 640 x 360 and a scale
  // of 2000 about 256 pixels. Points farther out keep the last colour.
  const double norm = std::sqrt((double(c.effectWidth) * c.effectWidth + double(c.effectHeight) * c.effectHeight) *
                                std::max(kx, ky) / 16384);
  const int32_t count = std::max(c.colorTableCount, 1);
  for (size_t i = 0; i < width; ++i) {
    const int y = c.baselineY + (c.leftOffsets[i] * ky >> 12);
    // The right channel is read half a width ahead. Without the shift, equal channels at equal
    // scales would draw nothing but a diagonal line.
    const int x = c.drawingX + (c.rightOffsets[(i + width / 2) % width] * kx >> 12);
    if (!c.InArea(x, y)) continue;
    const double dx = c.effectWidth / 2 - x, dy = c.effectHeight / 2 - y;
    const double at = norm > 0 ? std::sqrt(dx * dx + dy * dy) / norm * count : 0;
    const auto entry = static_cast<size_t>(std::min<double>(std::trunc(at), count - 1));
    PutColor(c.PixelAt(c.currentFrame, x, y), ColorOf(c.colorTable[std::min<size_t>(entry, kColorTableSize - 1)]));
  }
}

}  // namespace visualiser
