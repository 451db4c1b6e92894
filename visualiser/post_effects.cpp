// The effects applied after the drawing: picture overlay, dot grid, light spot, darkened edges
// and the punch-mask output of the small view. Frame thread only; single integer passes.
#include <algorithm>

#include "visualiser/drawing_styles.h"
#include "visualiser/warp_effect.h"

namespace visualiser {

// Lightens only: each channel keeps the larger value, so black parts of the picture leave the
// frame unchanged. The picture is clipped to the frame; with drawingX -10, frame column 0 shows
// picture column 10.
void WarpEffect::OverlayPicture(EffectContext& c) {
  if (!c.currentFrame || !c.pictureFrame) return;
  const int left = std::max(c.drawingX, 0), top = std::max(c.baselineY, 0);
  const int right = std::min(c.drawingX + c.pictureOutWidth, c.effectWidth);
  const int bottom = std::min(c.baselineY + c.pictureOutHeight, c.effectHeight);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      uint8_t* pixel = c.PixelAt(c.currentFrame, x, y);
      const uint8_t* picture = c.PixelAt(c.pictureFrame, x - c.drawingX, y - c.baselineY);
      for (int ch = 0; ch < 3; ++ch) pixel[ch] = std::max(pixel[ch], picture[ch]);
    }
  }
}

void WarpEffect::DrawGrid(EffectContext& c) {
  constexpr int kSpacing = 15;
  // The phase runs through 128 steps and t rises from 0 to 1 and falls again: phase 2048 and phase
  // 6144 both give 0.5. This happens even without a frame to draw on.
  c.gridPhase = (c.gridPhase + 64) % 8192;
  const double t = (c.gridPhase < 4096 ? c.gridPhase : 8192 - c.gridPhase) / 4096.0;
  // Written back to the context, so whatever reads drawingColor next gets the scaled colour.
  c.drawingColor = ScaleColor(t, c.drawingColor);
  if (!c.currentFrame) return;
  for (int y = 0; y < c.effectHeight; y += kSpacing) {
    for (int x = 0; x < c.effectWidth; x += kSpacing) {
      uint8_t* pixel = c.PixelAt(c.currentFrame, x, y);
      PutColor(pixel, BlendColors(t, ColorAt(pixel), c.drawingColor));
    }
  }
}

void WarpEffect::DrawLightSpot(EffectContext& c) {
  if (!c.currentFrame) return;
  // Clamped because shifting a 32-bit int by a negative count or by more than 31 is undefined.
  const int a = c.lightSpotRadius, s = std::clamp<int>(c.lightSpotShift, 0, 31);
  for (int y = c.baselineY - a; y < c.baselineY + a; ++y) {
    for (int x = c.drawingX - a; x < c.drawingX + a; ++x) {
      const int d = (x - c.drawingX) * (x - c.drawingX) + (y - c.baselineY) * (y - c.baselineY);
      if (d >= a * a || !c.InArea(x, y)) continue;
      uint8_t* pixel = c.PixelAt(c.currentFrame, x, y);
      // d is the squared distance from the centre, so blue wraps into rings: 100 at the centre,
      // 200 at distance 10, 13 at distance 13. Green is raised by d >> s and capped at 255; red
      // stays.
      pixel[0] = static_cast<uint8_t>((d + 100) % 256);
      pixel[1] = static_cast<uint8_t>(std::min(255, pixel[1] + (d >> s)));
    }
  }
}

void WarpEffect::FadeEdges(EffectContext& c) {
  if (!c.currentFrame || c.edgeBand <= 0) return;
  auto darken = [&](int x, int y, int f) {
    if (!c.InArea(x, y)) return;
    uint8_t* pixel = c.PixelAt(c.currentFrame, x, y);
    for (int ch = 0; ch < 3; ++ch) pixel[ch] = static_cast<uint8_t>(pixel[ch] * f >> 12);
  };
  for (int k = 0; k < c.edgeBand; ++k) {
    // Brightness in 4096ths, from one eighth at the border upwards. With a band of 8 the step is
    // 448, so f runs from 512 to 3648. Corners lie in both a row and a column band and are
    // darkened twice: 200 becomes 25, then 3.
    const int f = 512 + k * (3584 / c.edgeBand);
    for (int x = 0; x < c.effectWidth; ++x) {
      darken(x, k, f);
      darken(x, c.effectHeight - 1 - k, f);
    }
    for (int y = 0; y < c.effectHeight; ++y) {
      darken(k, y, f);
      darken(c.effectWidth - 1 - k, y, f);
    }
  }
}

// Writes the masked view into otherFrame and leaves currentFrame as it is. A mask shorter than
// pixelCount is ignored as a whole, and every pixel then shows the background, or black without
// one.
void WarpEffect::ApplyMask(EffectContext& c) {
  if (!c.currentFrame || !c.otherFrame) return;
  const bool masked = c.punchMask.size() >= static_cast<size_t>(c.pixelCount);
  for (int i = 0; i < c.effectHeight; ++i) {
    const uint8_t* mask = masked ? c.punchMask.data() + static_cast<size_t>(i) * c.effectWidth : nullptr;
    const uint8_t* in = c.PixelAt(c.currentFrame, 0, i);
    uint8_t* out = c.PixelAt(c.otherFrame, 0, i);
    const uint8_t* back =
        c.backgroundPixels ? c.backgroundPixels + static_cast<size_t>(i) * c.backgroundRowBytes : nullptr;
    for (int j = 0; j < c.effectWidth; ++j, in += 4, out += 4) {
      const uint32_t m = mask ? mask[j] : 0;
      if (m != 0) {
        // A partial mask dims towards black and does not mix in the background. Even 255 loses a
        // little: 255 * 255 >> 8 is 254.
        for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<uint8_t>(in[ch] * m >> 8);
      } else if (back) {
        // The background has 3 bytes a pixel and its own row length, while both frames have 4; the
        // fourth output byte is not written.
        for (int ch = 0; ch < 3; ++ch) out[ch] = back[3 * j + ch];
      } else {
        for (int ch = 0; ch < 3; ++ch) out[ch] = 0;
      }
    }
  }
}

}  // namespace visualiser
