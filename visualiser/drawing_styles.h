// The sound drawn over the warped frame: an oscilloscope (style 0), a logarithmic spectrum as
// dots (1) or mirrored bars (2), octave bands with bouncing peak lines (3), and the stereoscope
// overlay. Everything goes into the current frame; the frame driver sets the colour, the
// baseline, the scales and the peak decay before each call. Frame thread only.
#pragma once

#include <cstdint>

#include "visualiser/effect_context.h"

namespace visualiser {

// One trace from the offsets the scope channel chooses (1 left, 0 right).
void DrawScope(EffectContext& context);
void DrawSpectrumDots(EffectContext& context);
void DrawSpectrumBars(EffectContext& context);
void DrawBandBars(EffectContext& context);
void DrawStereoscope(EffectContext& context);

// Each colour byte times factor, truncated, at most 255.
uint32_t ScaleColor(double factor, uint32_t color);
// a for t <= 0, b for t >= 1, else each byte trunc((1 - t) a + t b).
uint32_t BlendColors(double t, uint32_t a, uint32_t b);

}  // namespace visualiser
