// The visualiser's one drawing state: the renderer's own fields, the warp's switches (WarpEffect)
// and the pictures and tables (EffectContext); its set-up, re-binding to a window and size, and
// the three display modes: the 145 x 95 view in the main window (0), the 320 x 200 visualiser
// window (1) and full screen, a 640 x 360 area in 640 x 480 (2).
//
// Threads: the main thread calls these only while the frame thread is stopped; the frame thread
// itself switches between window mode and full screen.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/windows/window_backend.h"
#include "visualiser/effect_context.h"
#include "visualiser/warp_effect.h"

namespace visualiser {

class FullScreenDisplay;
struct AudioRingView;

enum ViewMode : int8_t { kSmallView = 0, kWindowView = 1, kFullScreen = 2 };

class AnimationRenderer {
 public:
  AnimationRenderer() = default;
  AnimationRenderer(const AnimationRenderer&) = delete;
  AnimationRenderer& operator=(const AnimationRenderer&) = delete;
  // At exit the display closes with the process; the display object may already be gone.
  ~AnimationRenderer() = default;

  // The display full screen uses; none refuses full screen. Not owned.
  void SetFullScreenDisplay(FullScreenDisplay* display) { display_ = display; }

  // First set-up: sizes, buffers, tables, mask, palette "fab1.raw", colour table "fab3.raw",
  // field and warp map. Leaves the view mode as it was.
  void Setup(platform::WindowId window, int32_t x, int32_t y, int32_t effectWidth,
             int32_t effectHeight, int32_t bitmapWidth, int32_t bitmapHeight);
  // Re-binding to another window or size: images, maps and per-column arrays anew.
  void SetView(platform::WindowId window, int32_t x, int32_t y, int32_t effectWidth,
               int32_t effectHeight, int32_t bitmapWidth, int32_t bitmapHeight);
  void AllocateBuffers();
  void FreeBuffers();
  // Frees the buffers; a renderer in full screen gives the display back first and is then in
  // window mode.
  void Release();

  // From window mode only; stays in window mode when the display refuses 32 and 24 bits.
  void EnterFullScreen();
  void EnterWindowMode(platform::WindowId window);
  // From window mode only.
  void EnterSmallMode(platform::WindowId window, int32_t x, int32_t y);

  void CreateBlackWindow();
  void DestroyBlackWindow();
  bool OpenDirectDraw();
  bool CloseDirectDraw();

  // Samples of the played sound around a zero crossing near the play position, and the FFT input.
  void FetchSamples(const AudioRingView& ring);

  // Names and loads a palette and a colour table. The fourth character of the table's name
  // tells the scheme ("2", "3", "4"); it is also kept where the main thread may read it.
  void LoadColorScheme(const char* palette, const char* table);
  char ColorSchemeDigit() const { return schemeDigit_; }

  // Rebuilds the vector field keeping its centre, then the warp map.
  void RebuildFieldKeepingCentre();
  // Full screen: the current image's effect area onto the display's surface, centred in height.
  void CopyToDisplay();

  WarpEffect& Warp() { return warp_; }
  EffectContext& Context() { return context_; }

  // --- own fields
  int16_t displayWidth = 640;
  int16_t displayHeight = 480;
  int16_t displayDepth = 32;
  bool displayOpen = false;  // the full-screen display is held
  bool backdropShown = false;
  int32_t outputX = 0, outputY = 0;
  platform::WindowId targetWindow = 0;
  int32_t frameCounter = 0;
  int64_t startTick = 0, lastFrameTick = 0;
  int32_t pictureCountdown = 0;
  // 1 asks the next frame to rebuild the warp map, 2 to rebuild the field; also set by the main
  // thread's pace handler while frames run.
  std::atomic<int32_t> warpMapCountdown{0};
  bool lightSpotsOn = false;
  // Where the window view lies in its top-level window, for the pointer; set by the main thread
  // when the view opens.
  std::atomic<uint32_t> pointerRoot{0};
  std::atomic<int32_t> pointerOriginX{0}, pointerOriginY{0};

 private:
  void StoreView(platform::WindowId window, int32_t x, int32_t y, int32_t effectWidth,
                 int32_t effectHeight, int32_t bitmapWidth, int32_t bitmapHeight);
  void AllocateColumnArrays();
  void ClearLoudness();
  // Closes a display still held from full screen, removes the backdrop and shows the pointer;
  // full screen falls back to window mode.
  void GiveDisplayBack();

  FullScreenDisplay* display_ = nullptr;
  std::atomic<char> schemeDigit_{0};
  WarpEffect warp_;
  EffectContext context_;
};

// The program's one renderer.
AnimationRenderer& TheAnimationRenderer();

// Milliseconds of a monotonic clock: the renderer's tick count.
int64_t TickCount();

}  // namespace visualiser
