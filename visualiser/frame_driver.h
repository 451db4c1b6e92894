// One frame of the visualiser, as the frame thread runs it every 40 ms: whether a frame is drawn,
// the drawing itself (analysis, warp, overlays, style, edges or mask, picture, output), the
// automatic effect changes, the mouse and the visualiser keys, the switches between the window
// view and full screen, picture requests and the upkeep of the warp map. Frame thread only.
#pragma once

#include <array>
#include <cstdint>

#include "visualiser/animation_input.h"
#include "visualiser/audio_analysis.h"
#include "visualiser/renderer_state.h"

namespace visualiser {

class FrameOutput;

// What one frame reads of the program around it.
struct FrameEnvironment {
  AnimationInput* input = nullptr;  // null: no keys, no mouse
  CoverTest* cover = nullptr;       // null: the view is never covered
  FrameOutput* output = nullptr;    // null: frames are drawn but shown nowhere
  AudioRingView ring;
  bool songPlaying = false;
  bool keysEnabled = true;      // the program's VisualiserKeysEnabled
  bool visualiserActive = false;
  int64_t now = 0;              // tick count in ms
};

// Pace (slider units, 0 to 1600) and fade percent (0 to 100) of the frame driver's keys.
int32_t PaceOf(double zoom);
double ZoomOf(int32_t pace);
int32_t FadePercentOf(int32_t fade);
int32_t FadeOf(int32_t percent);

class FrameDriver {
 public:
  explicit FrameDriver(AnimationRenderer& renderer) : r_(renderer) {}

  // AnimationFrame. False when another program's window covered the view: nothing was analysed,
  // drawn or read.
  bool Frame(const FrameEnvironment& env);
  // RenderAnimationFrame.
  void Render(const FrameEnvironment& env);
  // PollAnimationKeys.
  void PollKeys(AnimationInput& input);

  // Whole numbers 0 to 32767.
  int Rand();
  void Seed(uint32_t seed) { rng_ = seed; }

  double brightness = 1.0;
  bool leftLatch = false;
  int cursorCounter = 50;

 private:
  // Another program's window lies over the centre of the view (never in full screen).
  bool Covered(const FrameEnvironment& env) const;
  void Automode(const FrameEnvironment& env);
  void AutomaticChange();
  // False when the right button moved the field, which skips the key poll.
  bool Mouse(const FrameEnvironment& env);
  bool ViewPoint(const FrameEnvironment& env, int& x, int& y) const;
  void ApplyKeys(const FrameEnvironment& env);
  void ForgetKeys(AnimationInput& input);
  void RequestPictures();
  void LoadPictureEntry(int index);
  void KeepWarpMap();
  void HiddenKeys(const FrameEnvironment& env);
  void DrawStyle(uint32_t color, double factor);
  void Show(const FrameEnvironment& env);

  AnimationRenderer& r_;
  uint32_t rng_ = 1;
  // Latches of the keys that act once per press.
  std::array<bool, static_cast<size_t>(VisualKey::Count)> latched_{};
};

// The program's frame driver, over the program's renderer.
FrameDriver& TheFrameDriver();

}  // namespace visualiser
