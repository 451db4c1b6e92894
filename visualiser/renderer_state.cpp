/*
 * Sets up, resizes and tears down the one drawing state, and moves it between small view, window
 * and full screen. Setup and SetView store the sizes in the context first, and UpdateSizes then
 * derives the counts and offsets that depend on them. Each mode switch re-binds the view with
 * SetView and then rebuilds the field and the warp map for the new size. The display is held from
 * OpenDirectDraw to CloseDirectDraw; displayOpen and backdropShown record what GiveDisplayBack
 * still has to undo.
 */
#include "visualiser/renderer_state.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "ui/window_control.h"
#include "visualiser/audio_analysis.h"
#include "visualiser/full_screen_display.h"

namespace visualiser {
namespace {

constexpr int32_t kSmallWidth = 145, kSmallHeight = 95;
constexpr int32_t kWindowWidth = 320, kWindowHeight = 200;
constexpr int32_t kFullEffectHeight = 360;
constexpr int kRetryDelayMs = 30;

template <typename T>
void Zeroed(std::vector<T>& v, size_t count) {
  // assign overwrites the old elements too, so an array that keeps its size still starts from
  // zero.
  v.assign(count, T{});
}
template <typename T>
void Freed(std::vector<T>& v) {
  // clear() would keep the capacity; swapping with an empty temporary gives the memory back.
  std::vector<T>().swap(v);
}

}  // namespace

int64_t TickCount() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is changed, so differences between ticks
  // never turn negative.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

AnimationRenderer& TheAnimationRenderer() {
  static AnimationRenderer renderer;
  return renderer;
}

// Must follow each change of the sizes, the area origin or frameFlag. The pixel count covers the
// effect area, while rows are measured on the bitmap: full screen gives 640 x 360 = 230400 pixels
// and rows of 640 x 4 = 2560 bytes. areaStart is an index in pixels, not bytes.
void EffectContext::UpdateSizes() {
  pixelCount = effectWidth * effectHeight;
  rowBytes = bitmapWidth * 4;
  areaStart = areaX + bitmapWidth * areaY;
  outputImage = frameFlag ? 0 : 1;
}

uint8_t* EffectContext::OutputFrame() {
  auto& image = images[static_cast<size_t>(outputImage)];
  return image.empty() ? nullptr : image.data();
}

// Stores only; the derived values stay stale until UpdateSizes runs.
void AnimationRenderer::StoreView(platform::WindowId window, int32_t x, int32_t y, int32_t ew,
                                  int32_t eh, int32_t bw, int32_t bh) {
  targetWindow = window;
  outputX = x;
  outputY = y;
  context_.effectWidth = ew;
  context_.effectHeight = eh;
  context_.areaX = context_.areaY = 0;
  context_.bitmapWidth = bw;
  context_.bitmapHeight = bh;
}

void AnimationRenderer::Setup(platform::WindowId window, int32_t x, int32_t y, int32_t ew,
                              int32_t eh, int32_t bw, int32_t bh) {
  try {
    // A display still held from full screen is given back, never just forgotten.
    GiveDisplayBack();
    warpMapCountdown = 0;
    lightSpotsOn = false;
    frameCounter = 0;
    pictureCountdown = -1;
    startTick = lastFrameTick = TickCount();
    StoreView(window, x, y, ew, eh, bw, bh);
    EffectContext& c = context_;
    c.fieldCentreX = c.fieldCentreY = 2048;
    c.gridPhase = 2048;
    c.fieldScaleX = 3800;
    c.fieldScaleY = 4000;
    c.edgeBand = 10;
    c.drawingColor = 0xFFFFFF;
    c.sampleStep = 1;
    // fftSize must stay 2 to the power of fftStages (1024 = 2^10), as the table sizes are computed
    // from both.
    c.fftSize = 1024;
    c.fftStages = 10;
    c.bandGravity = 8192;
    c.peakDecay = 256;
    c.UpdateSizes();
    AllocateBuffers();
    BuildFftTables(c);
    BuildGainTable(c);
    warp_.LoadMask(c);
    ClearLoudness();
    c.automaticGain = true;
    c.beat = false;
    LoadColorScheme("fab1.raw", "fab3.raw");
    c.frameRate = 25.0;
    c.zoom = 1.0;
    warp_.SelectField(c);
    warp_.BuildWarpMap(c);
  } catch (...) {
  }
}

void AnimationRenderer::ClearLoudness() {
  EffectContext& c = context_;
  std::fill(c.leftLoudness.begin(), c.leftLoudness.end(), 0);
  std::fill(c.rightLoudness.begin(), c.rightLoudness.end(), 0);
  std::fill(c.bandPeaks.begin(), c.bandPeaks.end(), 0);
  std::fill(c.bandSpeeds.begin(), c.bandSpeeds.end(), 0);
  std::fill(c.peakHold.begin(), c.peakHold.end(), int16_t{0});
  c.loudnessIndex = 0;
}

void AnimationRenderer::AllocateColumnArrays() {
  EffectContext& c = context_;
  // A negative width would turn into a huge count when cast to size_t.
  const size_t columns = static_cast<size_t>(std::max(c.bitmapWidth, 0));
  for (auto* v : {&c.leftSamples, &c.rightSamples, &c.leftOffsets, &c.rightOffsets}) Zeroed(*v, columns);
  // The band style keeps one held value per band in the same array.
  Zeroed(c.peakHold, std::max<size_t>(columns, static_cast<size_t>(std::max(c.fftStages, 0))));
}

void AnimationRenderer::SetView(platform::WindowId window, int32_t x, int32_t y, int32_t ew,
                                int32_t eh, int32_t bw, int32_t bh) {
  try {
    StoreView(window, x, y, ew, eh, bw, bh);
    context_.frameRate = 25.0;
    context_.UpdateSizes();
    AllocateColumnArrays();
    warp_.Create(context_);
    // Run a second time so that the derived values match the context as Create leaves it.
    context_.UpdateSizes();
    std::fill(context_.leftLoudness.begin(), context_.leftLoudness.end(), 0);
    std::fill(context_.rightLoudness.begin(), context_.rightLoudness.end(), 0);
    warp_.LoadMask(context_);
  } catch (...) {
  }
}

void AnimationRenderer::AllocateBuffers() {
  FreeBuffers();
  EffectContext& c = context_;
  warp_.Create(c);
  c.UpdateSizes();
  const size_t n = static_cast<size_t>(std::max(c.fftSize, 0));
  // Each stage has n / 2 butterflies with a factor of their own: 1024 x 10 / 2 = 5120 entries.
  const size_t twiddles = n * static_cast<size_t>(std::max(c.fftStages, 0)) / 2;
  AllocateColumnArrays();
  Zeroed(c.cosTable, twiddles);
  Zeroed(c.sinTable, twiddles);
  Zeroed(c.bitReversal, n);
  Zeroed(c.fftBuffer, n + 4);
  Zeroed(c.logSpectrum, n / 2 + 1);  // one more bin that stays 0 for the look-ups at the top
  Zeroed(c.bandPeaks, n);
  Zeroed(c.bandSpeeds, n);
  Zeroed(c.window, n);
  Zeroed(c.gainTable, static_cast<size_t>(kGainTableSize));
  Zeroed(c.leftLoudness, static_cast<size_t>(kLoudnessHistoryAlloc));
  Zeroed(c.rightLoudness, static_cast<size_t>(kLoudnessHistoryAlloc));
}

void AnimationRenderer::FreeBuffers() {
  EffectContext& c = context_;
  for (auto* v : {&c.leftSamples, &c.rightSamples, &c.leftOffsets, &c.rightOffsets, &c.peakHold,
                  &c.logSpectrum, &c.bitReversal, &c.window, &c.gainTable})
    Freed(*v);
  Freed(c.cosTable);
  Freed(c.sinTable);
  Freed(c.fftBuffer);
  // A loop of its own, because a braced list needs one element type and these arrays do not hold
  // int16_t.
  for (auto* v : {&c.bandPeaks, &c.bandSpeeds, &c.leftLoudness, &c.rightLoudness}) Freed(*v);
  warp_.Destroy(c);
}

void AnimationRenderer::Release() {
  // Frames must never go to a display the renderer no longer owns.
  GiveDisplayBack();
  FreeBuffers();
}

void AnimationRenderer::GiveDisplayBack() {
  // Either flag is enough, since the backdrop goes up before the display opens. With neither set
  // this does nothing, so Setup and Release can call it in any mode.
  if (!displayOpen && !backdropShown) return;
  CloseDirectDraw();
  DestroyBlackWindow();
  if (display_) display_->ShowCursor();
  if (warp_.viewMode == kFullScreen) warp_.viewMode = kWindowView;
  ui::VisualiserFullScreen = false;
}

void AnimationRenderer::CreateBlackWindow() {
  if (display_) display_->ShowBackdrop();
  backdropShown = display_ != nullptr;
}

void AnimationRenderer::DestroyBlackWindow() {
  if (display_ && backdropShown) display_->HideBackdrop();
  backdropShown = false;
}

bool AnimationRenderer::OpenDirectDraw() {
  if (!display_) return false;
  displayOpen = display_->Open(displayWidth, displayHeight, displayDepth);
  // A refused open is closed as well, so the next try at another depth starts from a closed
  // display.
  if (!displayOpen) CloseDirectDraw();
  return displayOpen;
}

bool AnimationRenderer::CloseDirectDraw() {
  const bool released = display_ && display_->Close();
  displayOpen = false;
  return released;
}

void AnimationRenderer::LoadColorScheme(const char* palette, const char* table) {
  context_.paletteFileName = palette;
  warp_.LoadPalette(context_);
  context_.colorTableFileName = table;
  warp_.LoadColorTable(context_);
  // For "fab2.raw" this is '2'; a name of three characters or fewer gives 0 instead of a read past
  // its end.
  schemeDigit_ = context_.colorTableFileName.size() > 3 ? context_.colorTableFileName[3] : 0;
}

void AnimationRenderer::RebuildFieldKeepingCentre() {
  // The request holds for this one SelectField call and is reset at once, so a later selection is
  // not bound to the old centre. The map comes last because it is built from the field.
  warp_.fieldRebuildRequest = 2;
  warp_.SelectField(context_);
  warp_.fieldRebuildRequest = 0;
  warp_.BuildWarpMap(context_);
}

void AnimationRenderer::EnterFullScreen() {
  if (warp_.viewMode != kWindowView) return;
  ui::VisualiserFullScreen = true;
  CreateBlackWindow();
  displayDepth = 32;
  // Tries 32 bits, then 24 after a short pause. The view is re-bound only once a display is open,
  // so after two refusals just the pointer, the backdrop and the flag need undoing.
  if (!OpenDirectDraw()) {
    displayDepth = 24;
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryDelayMs));
    if (!OpenDirectDraw()) {
      if (display_) display_->ShowCursor();
      DestroyBlackWindow();
      ui::VisualiserFullScreen = false;
      return;
    }
  }
  SetView(targetWindow, 0, 0, displayWidth, kFullEffectHeight, displayWidth, displayHeight);
  RebuildFieldKeepingCentre();
  warpMapCountdown = 0;
  warp_.viewMode = kFullScreen;
  SurfaceLock lock;
  // Blackens the whole surface once, because CopyToDisplay later writes only the effect's rows and
  // would leave old content above and below them.
  if (display_->Lock(lock)) {
    // The surface's own row length, which may exceed width x bytes per pixel.
    if (lock.pixels && lock.pitch > 0 && lock.height > 0)
      std::fill_n(lock.pixels, static_cast<size_t>(lock.pitch) * lock.height, uint8_t{0});
    display_->Unlock();
  }
  display_->MoveCursor(displayWidth - 10, displayHeight - 15);
}

void AnimationRenderer::EnterWindowMode(platform::WindowId window) {
  CloseDirectDraw();
  DestroyBlackWindow();
  SetView(window, 0, 0, kWindowWidth, kWindowHeight, kWindowWidth, kWindowHeight);
  warp_.leaveFullScreen = true;
  warp_.changes.pace = false;
  warp_.changes.fade = false;
  warp_.keyEventPending = true;
  RebuildFieldKeepingCentre();
  warpMapCountdown = 0;
  warp_.viewMode = kWindowView;
  ui::VisualiserFullScreen = false;
}

void AnimationRenderer::EnterSmallMode(platform::WindowId window, int32_t x, int32_t y) {
  if (warp_.viewMode != kWindowView) return;
  SetView(window, x, y, kSmallWidth, kSmallHeight, kSmallWidth, kSmallHeight);
  RebuildFieldKeepingCentre();
  warpMapCountdown = 0;
  warp_.viewMode = kSmallView;
}

void AnimationRenderer::CopyToDisplay() {
  if (!display_ || !displayOpen) return;
  SurfaceLock lock;
  if (!display_->Lock(lock)) return;
  const EffectContext& c = context_;
  const int bytes = lock.depth == 24 ? 3 : 4;
  // Index of the first surface pixel, halving the free space. For 360 rows in 640 x 480 it is (121
  // x 640 - 640) / 2 = 38400, which is row 60, column 0.
  const int64_t first =
      ((int64_t{displayHeight} - c.effectHeight + 1) * displayWidth - c.effectWidth) / 2;
  const int top = static_cast<int>(first / std::max<int>(displayWidth, 1));
  const int left = static_cast<int>(first % std::max<int>(displayWidth, 1));
  // Clipped to the surface's right edge; a negative result simply copies no pixels.
  const int width = std::min(c.effectWidth, lock.width - left);
  const uint8_t* image = c.currentFrame;
  // A missing image or surface pointer skips the loop but still reaches Unlock, which has to pair
  // with the successful Lock.
  for (int i = 0; image && lock.pixels && i < c.effectHeight && top + i < lock.height; ++i) {
    const uint8_t* in = c.PixelAt(const_cast<uint8_t*>(image), 0, i);
    uint8_t* out = lock.pixels + static_cast<size_t>(top + i) * lock.pitch + static_cast<size_t>(left) * bytes;
    // Three colour bytes go over per pixel while the source moves on by four; on a 32-bit surface
    // the fourth byte stays as it was.
    for (int j = 0; j < width; ++j, in += 4, out += bytes) std::copy_n(in, 3, out);
  }
  display_->Unlock();
}

void AnimationRenderer::FetchSamples(const AudioRingView& ring) {
  // The qualifier is needed: inside the class the member's name hides the free function.
  visualiser::FetchSamples(context_, ring);
}

}  // namespace visualiser
