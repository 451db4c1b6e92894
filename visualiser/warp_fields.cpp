// The ten vector fields of the warp, in 1/256 pixel before the zoom. Each runs over the area
// around the field centre; terms divided by the distance are 0 at the centre itself.
#include <cmath>
#include <numbers>

#include "visualiser/warp_effect.h"

namespace visualiser {
namespace {

// Runs fn(dx, dy, r, j, &vx, &vy) for every area pixel, relative to the field centre.
template <typename Fn>
void ForEachPixel(EffectContext& c, Fn fn) {
  // No size test is made here; SelectField makes it before calling a field. A vector is the offset
  // from a pixel to the place its colour is fetched from, so vectors towards the centre enlarge
  // the picture.
  const int px = c.effectWidth * c.fieldCentreX >> 12, py = c.effectHeight * c.fieldCentreY >> 12;
  for (int i = 0; i < c.effectHeight; ++i) {
    for (int j = 0; j < c.effectWidth; ++j) {
      const int dx = j - px, dy = i - py;
      const double r = std::sqrt(double(dx) * dx + double(dy) * dy);
      const size_t p = static_cast<size_t>(i) * c.effectWidth + j;
      fn(dx, dy, r, j, c.xVectors[p], c.yVectors[p]);
    }
  }
}

// t / r, or 0 at the centre.
double Over(double t, double r) { return r == 0 ? 0 : t / r; }
// Rounds towards zero, unlike the >> in the fields, which rounds down: -5.5 becomes -5, but -11 >>
// 1 is -6.
int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

}  // namespace

// A scale of 3900 at dx = 100 gives 24375 - 25600 = -1225, about 4.8 pixels towards the centre.
void WarpEffect::ZoomField(EffectContext& c) {
  const int ax = c.fieldScaleX, ay = c.fieldScaleY;
  ForEachPixel(c, [&](int dx, int dy, double, int, int32_t& vx, int32_t& vy) {
    vx = (ax * dx >> 4) - 256 * dx;
    vy = (ay * dy >> 4) - 256 * dy;
  });
}

void WarpEffect::RotateZoomField(EffectContext& c) {
  const int ax = c.fieldScaleX, ay = c.fieldScaleY;
  // Truncation leaves sn = -12 and cs = 255, so cs alone already pulls inwards by 1/256.
  const int sn = Trunc(256 * std::sin(-0.05)), cs = Trunc(256 * std::cos(-0.05));
  ForEachPixel(c, [&](int dx, int dy, double, int, int32_t& vx, int32_t& vy) {
    vx = ((cs * dx - sn * dy) * ax >> 12) - 256 * dx;
    vy = ((sn * dx + cs * dy) * ay >> 12) - 256 * dy;
  });
}

// The length is about 512 at any distance except the centre, and the direction is opposite to
// AddSwirl with sign 1.
void WarpEffect::SwirlField(EffectContext& c) {
  ForEachPixel(c, [&](int dx, int dy, double r, int, int32_t& vx, int32_t& vy) {
    vx = Trunc(Over(-512.0 * dy, r));
    vy = Trunc(Over(512.0 * dx, r));
  });
}

void WarpEffect::RippleField(EffectContext& c) {
  const int ax = c.fieldScaleX, ay = c.fieldScaleY;
  ForEachPixel(c, [&](int dx, int dy, double r, int, int32_t& vx, int32_t& vy) {
    // k runs from -4 to -2, so the pull is always inwards; at scale 2000 it swings between 500 and
    // 250, with a ring about every 25 pixels.
    const double k = std::cos(r / 4) - 3;
    vx = Trunc(k * Over(dx, r) * (ax >> 3)) >> 1;
    vy = Trunc(k * (ay >> 3) * Over(dy, r)) >> 1;
  });
}

void WarpEffect::WaveSwirlField(EffectContext& c) {
  const int half = c.effectWidth / 2;
  ForEachPixel(c, [&](int dx, int dy, double r, int, int32_t& vx, int32_t& vy) {
    // h stays between -3 and -1, an inward pull of 384 to 128, in two and a half waves over half
    // the width. The test avoids dividing by 0 in an area one pixel wide.
    const double h = (half > 0 ? std::cos(5 * std::numbers::pi * r / half) : 1.0) - 2;
    vx = Trunc(Over(128 * h * dx, r)) + Trunc(Over(-128.0 * dy, r));
    vy = Trunc(Over(128 * h * dy, r)) + Trunc(Over(128.0 * dx, r));
  });
}

void WarpEffect::DoubleVortexField(EffectContext& c) {
  const int ax = c.fieldScaleX, ay = c.fieldScaleY;
  const int sn = Trunc(256 * std::sin(-0.01)), cs = Trunc(256 * std::cos(-0.01));
  const int w8 = c.effectWidth - c.effectWidth / 8, h8 = c.effectHeight / 8;
  ForEachPixel(c, [&](int dx, int dy, double r, int j, int32_t& vx, int32_t& vy) {
    const double k = std::cos(r / 6) - 3;
    vx = Trunc(Over(k * (ax >> 3) * dx, r)) + cs * dx - sn * dy - 256 * dx;
    vy = Trunc(Over(k * (ay >> 3) * dy, r)) + sn * dx + cs * dy - 256 * dy;
    // The second vortex is placed by the column alone.
    const int u = j - h8, w = j - w8;
    // In a 320 by 240 area h8 is 30 and w8 is 280: column 30 gets (0, 512) added, column 280 gets
    // (512, 0).
    const double q = std::sqrt(double(u) * u + double(w) * w);
    vx += Trunc(Over(512.0 * u, q));
    vy += Trunc(Over(-512.0 * w, q));
  });
}

void WarpEffect::SineShiftField(EffectContext& c) {
  const int ax = c.fieldScaleX, ay = c.fieldScaleY;
  const int width = c.effectWidth;
  ForEachPixel(c, [&](int, int dy, double, int j, int32_t& vx, int32_t& vy) {
    // The shift is 0 at the left edge and greatest in the middle, where a scale of 4000 means 15.6
    // pixels before the zoom.
    vx = Trunc(std::sin(std::numbers::pi * j / width) * ax);
    vy = (ay * dy >> 4) - 256 * dy;
  });
}

void WarpEffect::ClearField(EffectContext& c) {
  ForEachPixel(c, [](int, int, double, int, int32_t& vx, int32_t& vy) { vx = vy = 0; });
}

}  // namespace visualiser
