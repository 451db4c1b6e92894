// The visualiser's switches and requests, and the warp that feeds each frame back into the next
// through a vector field. Field geometry is computed once into index and weighting maps; the
// per-frame warp is integer only.
//
// Threads: the frame thread runs the warp and the loaders; the main thread calls them only while
// the frame thread is stopped. The atomic fields are the ones the main thread's handlers write
// while frames run.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "visualiser/effect_context.h"

namespace visualiser {

constexpr int kPictureListSize = 100;
constexpr const char* kBrandPicture = "wubo.bmp";
constexpr const char* kMaskFile = "GrauRandMaske.bmp";
constexpr int32_t kNoEffect = -1;

// What changed since the timer handler last wrote the options back.
struct ChangeFlags {
  std::atomic<bool> effect{false}, style{false}, colorScheme{false}, stereoscope{false},
      grid{false}, automode{false}, pace{false}, paceDown{false}, paceUp{false}, fade{false},
      fadeDown{false}, fadeUp{false};
};

// The visualiser keys as last polled or set.
struct KeyStates {
  std::atomic<bool> q{false}, w{false}, e{false}, r{false}, t{false}, u{false}, i{false},
      o{false}, p{false}, a{false}, s{false}, d{false}, f{false}, j{false}, b{false}, k{false},
      l{false}, enter{false}, esc{false}, space{false};
};

class WarpEffect {
 public:
  WarpEffect();

  // --- state
  std::atomic<int32_t> style{0};     // drawing style 0 to 4
  std::atomic<int8_t> viewMode{0};   // 0 small view, 1 window, 2 full screen
  std::atomic<bool> automode{true};
  std::atomic<bool> keyEventPending{false};
  std::atomic<bool> frameRendered{false};
  bool automodeStart = false;
  int32_t lastChangeFrame = 0;
  std::atomic<bool> stereoscopeOn{false};
  std::atomic<bool> gridOn{false};
  bool beatDetectionOn = true;
  int8_t fieldRebuildRequest = 0;  // 0 none, 1 rebuild the field, 2 rebuild keeping the centre
  std::atomic<int8_t> effectNumber{1};
  bool nextPictureRequest = false;
  bool firstPictureRequest = false;
  std::string currentPictureName;
  bool pictureLoaded = false;
  int32_t pictureCount = 1;
  std::array<std::string, kPictureListSize> pictureList;
  std::string maskFileName = kMaskFile;
  std::atomic<int32_t> fadeValue{4000};  // F: per-frame decay, 4096 keeps everything
  std::atomic<bool> skipPoll{false};
  ChangeFlags changes;
  std::atomic<bool> leaveFullScreen{false};
  std::atomic<int8_t> requestedEffect{kNoEffect};
  KeyStates keys;
  std::string errorText;  // the last error, never shown

  // --- images and maps
  // Makes the three images, the field, the maps and the punch mask for the context's sizes.
  // 0, or 1 with the error text set (the bitmap cannot hold the area, or out of memory).
  int Create(EffectContext& context);
  // Frees maps, mask and images; the picture must be loaded again afterwards.
  void Destroy(EffectContext& context);
  void SetError(const std::string& text);
  void SwapFrames(EffectContext& context);

  // --- the warp
  // The previous frame, moved along the maps and faded, becomes the current frame.
  void Warp(EffectContext& context);
  // Index and weighting maps from the field, the zoom and the sizes.
  void BuildWarpMap(EffectContext& context);
  // The field of the current effect number (the rebuild request decides about the centre).
  void SelectField(EffectContext& context);
  // A swirl around the field centre; the direction comes from random (0 to 32767).
  void AddSwirl(EffectContext& context, int random);

  // --- the ten fields, each over the whole area around the field centre
  static void ZoomField(EffectContext& context);
  static void RotateZoomField(EffectContext& context);
  static void SwirlField(EffectContext& context);
  static void RippleField(EffectContext& context);
  static void WaveSwirlField(EffectContext& context);
  static void DoubleVortexField(EffectContext& context);
  static void SineShiftField(EffectContext& context);
  static void ClearField(EffectContext& context);

  // --- files (relative to the current directory, the program's folder)
  // The palette named in the context over a grey ramp; a missing file is silent.
  void LoadPalette(EffectContext& context);
  // The colour table named in the context, or 4096 greys with the error text set.
  void LoadColorTable(EffectContext& context);
  // The punch mask from the file named by the mask file name.
  void LoadMask(EffectContext& context);
  // The current picture name's BMP file of any depth, scaled into the picture frame; a file that
  // cannot be read leaves the previous picture.
  void LoadPicture(EffectContext& context);
  // The picture pixels into the picture frame's area at the scales and crop of the context.
  void ScalePicture(EffectContext& context);

  // --- post effects, over the current frame unless said otherwise
  // Lightens the rectangle at (drawing x, baseline y) with the scaled picture.
  void OverlayPicture(EffectContext& context);
  // A dot grid pulsing in the drawing colour with a period of 128 frames.
  void DrawGrid(EffectContext& context);
  // Rings in blue and a green glow around (drawing x, baseline y).
  void DrawLightSpot(EffectContext& context);
  // Darkens the edge band of the larger views.
  void FadeEdges(EffectContext& context);
  // Small view: the masked frame over the main window's background, into the other frame.
  void ApplyMask(EffectContext& context);
};

// Rebuilds the picture list after the brand picture from a text of names separated by "|",
// CR or LF ("." for none), and forgets the current picture.
void ParsePictureList(WarpEffect& state, const std::string& text);

// The effect area of the current image set to 0.
void ClearFrame(EffectContext& context);

// Whether the images and maps exist for the context's area (Create succeeded).
bool WarpReady(const EffectContext& context);

}  // namespace visualiser
