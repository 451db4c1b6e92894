/*
 * Runs one frame of the visualiser from start to end: draws and shows the picture, advances the
 * automatic changes, reads mouse and keys and applies them. The steps talk to each other through
 * the renderer's WarpEffect and EffectContext, as request flags and countdowns that an input step
 * sets and a later step uses up. Drawing comes first, so what a key changes is seen in the next
 * frame drawn. Costly work on the warp map is spread over two frames by a countdown. Drawing
 * positions and scales in the context are scratch values, set anew before each use.
 */
#include "visualiser/frame_driver.h"

#include <algorithm>
#include <cmath>

#include "visualiser/drawing_styles.h"
#include "visualiser/frame_output.h"

namespace visualiser {
namespace {

constexpr int32_t kMaxPace = 1600;
constexpr int kStartFrames = 50;
// Automode fades an effect out over frames 135 to 150 of its life and changes on the next beat;
// music without one (a steady tone, a quiet passage) would leave the picture dark, so the change
// comes after this many dark frames at the latest.
constexpr int kChangeFrames = 150, kLongestDark = 10;

bool& Latch(std::array<bool, static_cast<size_t>(VisualKey::Count)>& latches, VisualKey key) {
  return latches[static_cast<size_t>(key)];
}

// One line of the automatic change table.
struct AutoChange {
  int32_t style, effect;
  bool stereoscope;
  int32_t fade;
};

// Expects r from 1 to 33. 1 to 9 are the scope with that effect, 10 to 18 the same effects with
// the stereoscope, 19 to 22 the dots, 32 and 33 the bands; the default takes 23 to 31 as bars with
// effects 0 to 8. A larger s gives a higher fade value: calm runs from 3805 to 3985 for s from 1
// to 37.
AutoChange AutoChangeFor(int r, int s, int8_t mode) {
  const int32_t calm = 3800 + 5 * s;
  const int32_t base = mode == kSmallView ? 200 : 2500;
  if (r <= 9) return {0, r, false, calm};
  if (r <= 18) return {0, r - 9, true, calm};
  switch (r) {
    case 19: return {1, 1, true, calm};
    case 20: return {1, 2, true, calm};
    case 21: return {1, 6, true, calm};
    case 22: return {1, 7, false, calm};
    case 32: return {3, 1, true, base + 2 * s};
    case 33: return {3, 2, false, base + 2 * s};
    default: return {2, r - 23, false, 2800 + 4 * s};
  }
}

}  // namespace

// Pace 800 is zoom 0, and the key range of 0 to 1600 is zoom -8 to 8. Changing the sign of the
// zoom mirrors the pace around 800: 900 becomes 700.
int32_t PaceOf(double zoom) { return static_cast<int32_t>(std::trunc(zoom * 100 + 800)); }
double ZoomOf(int32_t pace) { return (pace - 800) / 100.0; }
int32_t FadePercentOf(int32_t fade) {
  // The scale is logarithmic: 4200 is 100 percent and 4000 comes out as 64. Adding a half rounds
  // to the nearest percent, which lets FadeOf(50) = 3883 come back as 50 although FadeOf
  // truncates.
  return static_cast<int32_t>(std::trunc(std::pow(10.0, fade / 1050.0) / 100 + 0.5));
}
int32_t FadeOf(int32_t percent) {
  // Zero has no logarithm; fade 0 reads back as 0 percent.
  if (percent <= 0) return 0;
  return static_cast<int32_t>(std::trunc(1050 * std::log10(100.0 * percent)));
}

FrameDriver& TheFrameDriver() {
  static FrameDriver driver(TheAnimationRenderer());
  return driver;
}

// Linear congruential step, of which 15 upper bits are used: the result is 0 to 32767, so callers
// that divide by 32768 stay below 1.
int FrameDriver::Rand() {
  rng_ = rng_ * 214013u + 2531011u;
  return static_cast<int>((rng_ >> 16) & 0x7FFF);
}

bool FrameDriver::Frame(const FrameEnvironment& env) {
  WarpEffect& w = r_.Warp();
  const int8_t mode = w.viewMode;
  // Nobody sees a covered view: no frame, and its keys belong to the program on top.
  if (Covered(env)) return false;
  // Pointer and cursor in full screen are the display's; nothing covers our own picture there.
  if (mode == kFullScreen && --cursorCounter <= 0) cursorCounter = 50;
  // With no song the small view is not redrawn, but the keys below still work.
  if (env.songPlaying || mode != kSmallView) Render(env);
  Automode(env);
  bool poll = Mouse(env);
  if (!env.keysEnabled && env.input) ForgetKeys(*env.input);
  // Mouse returns false while the right button is choosing a field, and the keys then wait.
  if (poll && !w.skipPoll && env.keysEnabled && env.input) {
    PollKeys(*env.input);
  } else {
    w.changes.paceDown = w.changes.paceUp = w.changes.fadeDown = w.changes.fadeUp = false;
    // While this is set, PollKeys leaves a requested effect in place instead of dropping it.
    w.keyEventPending = true;
  }
  w.skipPoll = false;
  // The order matters: ApplyKeys makes the requests that the next two calls serve in this same
  // frame, and the fade is copied last so that the next warp uses its new value.
  ApplyKeys(env);
  RequestPictures();
  KeepWarpMap();
  r_.Context().fadeFactor = w.fadeValue;
  return true;
}

bool FrameDriver::Covered(const FrameEnvironment& env) const {
  const int8_t mode = r_.Warp().viewMode;
  if (!env.cover || mode == kFullScreen) return false;
  // The view's place in its top-level window: the window view's from the main thread's note.
  const bool window = mode == kWindowView;
  const EffectContext& c = r_.Context();
  const int32_t x = window ? r_.pointerOriginX.load() : r_.outputX;
  const int32_t y = window ? r_.pointerOriginY.load() : r_.outputY;
  // Only the middle of the view is asked about, so a window over an edge does not stop the frames.
  return env.cover->Covered(x + c.effectWidth / 2, y + c.effectHeight / 2);
}

void FrameDriver::Automode(const FrameEnvironment& env) {
  WarpEffect& w = r_.Warp();
  if (!w.automode) {
    brightness = 1.0;
    return;
  }
  if (w.automodeStart) {
    // Seeded again on each pass of the start phase, so the sequence of effects depends on the time
    // at which it ended.
    Seed(static_cast<uint32_t>(env.now));
    if (r_.frameCounter < kStartFrames) {
      w.fadeValue = 4000;
      // About 0.244, which Render turns into a scope factor of 2 * sqrt(0.244), close to 1.
      brightness = 1000.0 / 4096;
      return;
    }
    w.automodeStart = false;
    // A quarter of the count brings the first change forward: at frame 50 this is 12, so 38 frames
    // already count as past.
    w.lastChangeFrame = r_.frameCounter / 4;
  }
  const int32_t n = r_.frameCounter - w.lastChangeFrame;
  if (n > kChangeFrames && (r_.Context().beat || n > kChangeFrames + kLongestDark)) {
    w.lastChangeFrame = r_.frameCounter;
    AutomaticChange();
  }
  brightness = 1.0;
  // n is still the old age when a change has just been made, so that frame gives a negative value
  // and stays at 0; the new effect then brightens over its first 15 frames. At n = 142 the value
  // is 8 / 15.
  if (n > 135) brightness = (150 - n) / 15.0;
  if (n < 15) brightness = n / 15.0;
  if (brightness < 0) brightness = 0;
}

void FrameDriver::AutomaticChange() {
  WarpEffect& w = r_.Warp();
  int r = 0;
  // Draws 1 to 37 and repeats for 34 to 37, which have no line in the table.
  do r = 1 + static_cast<int>(std::trunc(Rand() * 37.0 / 32768)); while (r < 1 || r > 33);
  const int s = 1 + static_cast<int>(std::trunc(Rand() * 37.0 / 32768));
  const AutoChange change = AutoChangeFor(r, s, w.viewMode);
  w.style = change.style;
  w.effectNumber = static_cast<int8_t>(change.effect);
  w.stereoscopeOn = change.stereoscope;
  w.fadeValue = change.fade;
  ChangeFlags& f = w.changes;
  f.effect = f.style = f.colorScheme = f.stereoscope = f.grid = f.automode = f.fade = true;
  f.pace = f.paceDown = f.paceUp = f.fadeDown = f.fadeUp = false;
  w.fieldRebuildRequest = 1;
  // A digit still waiting would otherwise replace the chosen effect in ApplyKeys.
  w.requestedEffect = kNoEffect;
  w.keyEventPending = true;
}

// Puts the pointer into area coordinates and tells whether it is inside; the caller must have
// checked env.input. On false, x and y are not to be used as a place in the view.
bool FrameDriver::ViewPoint(const FrameEnvironment& env, int& x, int& y) const {
  uint32_t window = 0;
  const PointerPlace place = env.input->Pointer(window, x, y);
  const EffectContext& c = r_.Context();
  if (r_.Warp().viewMode == kFullScreen) {
    if (place != PointerPlace::FullScreen) return false;
    // The area is centred vertically on the display: 360 rows in 480 begin at row 60.
    y -= (r_.displayHeight - c.effectHeight) / 2;
  } else {
    if (place != PointerPlace::Window || window != r_.pointerRoot) return false;
    x -= r_.pointerOriginX;
    y -= r_.pointerOriginY;
  }
  return c.InArea(x, y);
}

bool FrameDriver::Mouse(const FrameEnvironment& env) {
  WarpEffect& w = r_.Warp();
  if (w.viewMode == kSmallView || !env.input) return true;
  EffectContext& c = r_.Context();
  int x = 0, y = 0;
  const bool inside = ViewPoint(env, x, y);
  const uint32_t buttons = env.input->Buttons();
  auto centreAt = [&] {
    // The centre is kept in 1/4096 of the area, so x = 320 of 640 is 2048.
    c.fieldCentreX = x * 4096 / std::max(c.effectWidth, 1);
    c.fieldCentreY = y * 4096 / std::max(c.effectHeight, 1);
  };
  if (buttons & kPointerLeft) {
    // One swirl for each press. The latch is set outside the view as well, so dragging a held
    // button into it adds none.
    if (!leftLatch) {
      leftLatch = true;
      if (inside) {
        centreAt();
        w.AddSwirl(c, Rand());
        // KeepWarpMap sees the 1 later in this frame and rebuilds the map from the altered field.
        r_.warpMapCountdown = 1;
      }
    }
    return true;
  }
  leftLatch = false;
  if ((buttons & kPointerRight) && inside) {
    centreAt();
    w.fieldRebuildRequest = 2;
    w.SelectField(c);
    // The field has just been selected here; a request left standing would make KeepWarpMap select
    // it a second time.
    w.fieldRebuildRequest = 0;
    r_.warpMapCountdown = 1;
    return false;
  }
  return true;
}

void FrameDriver::PollKeys(AnimationInput& input) {
  WarpEffect& w = r_.Warp();
  KeyStates& k = w.keys;
  auto held = [&](VisualKey key) { return input.Down(key); };
  // True only in the poll where the key goes down. The latch follows the key at each call, so
  // every toggling key must be asked for in every poll.
  auto pressed = [&](VisualKey key) {
    const bool down = input.Down(key);
    bool& latch = Latch(latched_, key);
    const bool once = down && !latch;
    latch = down;
    return once;
  };
  k.q = held(VisualKey::Q), k.w = held(VisualKey::W), k.e = held(VisualKey::E);
  k.r = held(VisualKey::R), k.o = held(VisualKey::O), k.p = held(VisualKey::P);
  k.s = held(VisualKey::S), k.d = held(VisualKey::D), k.f = held(VisualKey::F);
  k.k = held(VisualKey::K), k.l = held(VisualKey::L);
  k.t = pressed(VisualKey::T), k.u = pressed(VisualKey::U), k.i = pressed(VisualKey::I);
  k.j = pressed(VisualKey::J), k.b = pressed(VisualKey::B);
  k.enter = pressed(VisualKey::Enter), k.esc = pressed(VisualKey::Esc);
  k.space = pressed(VisualKey::Space);
  const bool a = pressed(VisualKey::A);
  // The latch is updated before Ctrl is looked at, so letting go of Ctrl with A still down does
  // not count as a press.
  k.a = a && !input.Down(VisualKey::Ctrl);

  if (!w.keyEventPending) w.requestedEffect = kNoEffect;
  bool digit = false;
  // The last digit held wins: 3 and 7 together give 7, and 0 beats them all.
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}) {
    if (!input.Down(static_cast<VisualKey>(static_cast<int>(VisualKey::Digit0) + n))) continue;
    w.requestedEffect = static_cast<int8_t>(n);
    digit = true;
  }
  const bool style = k.q || k.w || k.e || k.r, scheme = k.s || k.d || k.f;
  const bool pace = k.k || k.l || k.i, fade = k.o || k.p;
  if (!digit && !style && !scheme && !k.t && !k.u && !k.a && !pace && !fade) return;
  ChangeFlags& f = w.changes;
  f.effect = digit, f.style = style, f.colorScheme = scheme, f.stereoscope = k.t.load();
  f.grid = k.u.load(), f.automode = k.a.load(), f.pace = pace, f.paceDown = k.k.load();
  f.paceUp = k.l.load(), f.fade = fade, f.fadeDown = k.o.load(), f.fadeUp = k.p.load();
  // Any key that reaches this point during automode also acts as A, so ApplyKeys switches automode
  // off. Picture, Enter, Esc and Space keys alone return above and leave it on.
  if (w.automode) k.a = f.automode = true;
  w.keyEventPending = true;
}

void FrameDriver::ForgetKeys(AnimationInput& input) {
  // What is typed into a text field or a dialog is not the visualiser's: read and dropped, so
  // that it does not act once the keys are the visualiser's again.
  for (int k = 0; k < static_cast<int>(VisualKey::Count); ++k) {
    const auto key = static_cast<VisualKey>(k);
    Latch(latched_, key) = input.Down(key);
  }
}

void FrameDriver::ApplyKeys(const FrameEnvironment& env) {
  WarpEffect& w = r_.Warp();
  EffectContext& c = r_.Context();
  KeyStates& k = w.keys;
  const int8_t requested = w.requestedEffect;
  // Asking for the running effect again does nothing, which spares a rebuild while a digit is held
  // down.
  if (requested >= 0 && requested <= 9 && requested != w.effectNumber) {
    w.effectNumber = requested;
    w.fieldRebuildRequest = 1;
  }
  w.requestedEffect = kNoEffect;
  // The slots of the held peaks are columns in two styles and bands in the third, so old values
  // would show up in the wrong places.
  auto clearBands = [&] {
    std::fill(c.bandPeaks.begin(), c.bandPeaks.end(), 0);
    std::fill(c.bandSpeeds.begin(), c.bandSpeeds.end(), 0);
    std::fill(c.peakHold.begin(), c.peakHold.end(), int16_t{0});
  };
  if (k.q) w.style = 0;
  if (k.w) clearBands(), w.style = 1;
  if (k.e) clearBands(), w.style = 2;
  if (k.r) clearBands(), w.style = 3;
  if (k.t) w.stereoscopeOn = !w.stereoscopeOn;
  if (k.u) c.gridPhase = 2000, w.gridOn = !w.gridOn;
  if (k.i) c.zoom = -c.zoom.load(), r_.warpMapCountdown = 1;
  const int8_t mode = w.viewMode;
  if (mode != kWindowView) {
    const int32_t q = FadePercentOf(w.fadeValue);
    // Steps in whole percent, not in fade units: 4000 is 64 percent, and one step down gives
    // FadeOf(63) = 3989.
    if (k.o && q > 0) w.fadeValue = FadeOf(q - 1);
    if (k.p && q < 100) w.fadeValue = FadeOf(q + 1);
  }
  if (k.a) w.automode = !w.automode;
  if (k.s) r_.LoadColorScheme("sunny.raw", "fab2.raw");
  if (k.d) r_.LoadColorScheme("fab1.raw", "fab3.raw");
  if (k.f) r_.LoadColorScheme("twilite.raw", "fab4.raw");
  // Render counts down before Show looks, so 2 shows the picture in one frame.
  if (k.b && w.pictureCount > 1) w.nextPictureRequest = true, r_.pictureCountdown = 2;
  if (k.j) w.firstPictureRequest = true, r_.pictureCountdown = 2;
  if (mode != kWindowView) {
    const int32_t p = PaceOf(c.zoom);
    // The limits hold even from an odd start: pace 5 goes to 0, not to -5.
    if (k.k && p > 0) c.zoom = ZoomOf(std::max(p - 10, 0)), r_.warpMapCountdown = 1;
    if (k.l && p < kMaxPace) c.zoom = ZoomOf(std::min(p + 10, kMaxPace)), r_.warpMapCountdown = 1;
  }
  const bool leave = env.input && mode == kFullScreen && env.input->TakeLeaveRequest();
  if (k.enter && mode == kWindowView && env.visualiserActive) {
    // Both branches test the mode read at the start, so one press of Enter cannot enter full
    // screen and leave it again.
    r_.EnterFullScreen();
  } else if ((k.enter || k.esc || k.space || leave) && mode == kFullScreen) {
    r_.EnterWindowMode(r_.targetWindow);
  }
  // Each state acts once: the next poll (or the next Set) gives it anew.
  for (auto* key : {&k.q, &k.w, &k.e, &k.r, &k.t, &k.u, &k.i, &k.o, &k.p, &k.a, &k.s, &k.d,
                    &k.f, &k.j, &k.b, &k.k, &k.l, &k.enter, &k.esc, &k.space})
    *key = false;
}

void FrameDriver::LoadPictureEntry(int index) {
  WarpEffect& w = r_.Warp();
  EffectContext& c = r_.Context();
  // The index is not checked here; it must lie within pictureList.
  const std::string& name = w.pictureList[static_cast<size_t>(index)];
  // The same picture is not read again while it is loaded, and it then keeps its present crop and
  // scale.
  if (w.pictureLoaded && w.currentPictureName == name) return;
  w.currentPictureName = name;
  c.pictureCropX = c.pictureCropY = 0;
  c.scaleX = c.scaleY = 2700;
  w.LoadPicture(c);
}

void FrameDriver::RequestPictures() {
  WarpEffect& w = r_.Warp();
  if (w.nextPictureRequest) {
    const int count = std::clamp(w.pictureCount, 1, kPictureListSize);
    if (count < 2) {
      // There is no other picture to go to, so the overlay that was asked for is called off.
      r_.pictureCountdown = 0;
    } else {
      // Half of the requests show the present picture again, unless it is the first of the list.
      const bool keep = Rand() / 32768.0 >= 0.5 && w.pictureLoaded &&
                        w.currentPictureName != w.pictureList[0];
      if (!keep) {
        // Gives 0 to count - 2, and the step below makes it 1 to count - 1: with 5 pictures
        // entries 1 to 4. The first entry is left to firstPictureRequest.
        int i = static_cast<int>(std::trunc(Rand() / 32768.0 * (count - 1)));
        if (i < count - 1) ++i;
        LoadPictureEntry(i);
      }
    }
    w.nextPictureRequest = false;
  }
  if (w.firstPictureRequest) {
    LoadPictureEntry(0);
    w.firstPictureRequest = false;
  }
}

void FrameDriver::KeepWarpMap() {
  WarpEffect& w = r_.Warp();
  EffectContext& c = r_.Context();
  // Field and map are built in different frames: at 2 the field is selected, at 1, a frame later,
  // the map is built from it. A new request in between starts again at 2, while a changed zoom
  // enters at 1 because the field stays.
  if (w.fieldRebuildRequest) r_.warpMapCountdown = 2;
  const int32_t countdown = r_.warpMapCountdown;
  if (countdown == 1) w.BuildWarpMap(c);
  if (countdown == 2) {
    w.SelectField(c);
    w.fieldRebuildRequest = 0;
  }
  if (countdown > 0) r_.warpMapCountdown = countdown - 1;
}

void FrameDriver::HiddenKeys(const FrameEnvironment& env) {
  if (!env.input || !env.input->Down(VisualKey::F5)) return;
  if (env.input->Down(VisualKey::F9)) ClearFrame(r_.Context());
  // DrawStyle has no case for 4, so no trace or spectrum is drawn.
  if (env.input->Down(VisualKey::F10)) r_.Warp().style = 4;
  if (env.input->Down(VisualKey::F11) && env.input->Down(VisualKey::F12))
    r_.lightSpotsOn = !r_.lightSpotsOn;
}

// Colour and factor reach the scope only; the spectrum styles take their colours from the palette.
void FrameDriver::DrawStyle(uint32_t color, double factor) {
  EffectContext& c = r_.Context();
  const int32_t h = c.effectHeight;
  switch (r_.Warp().style) {
    case 0:
      c.drawingColor = ScaleColor(factor, color);
      c.scaleY = 1024;
      c.scopeChannel = 1;
      // In 360 rows the left trace lies at row 45 + 90 = 135 and the right one at 45 + 180 = 225.
      c.baselineY = (h >> 3) + (h >> 2);
      DrawScope(c);
      c.scopeChannel = 0;
      c.baselineY = (h >> 3) + (h >> 1);
      DrawScope(c);
      break;
    case 1:
      c.baselineY = h - (h >> 3), c.scaleY = 11500, c.peakDecay = 256;
      DrawSpectrumDots(c);
      break;
    case 2:
      c.baselineY = h >> 1, c.scaleY = 8192, c.peakDecay = 1024;
      DrawSpectrumBars(c);
      break;
    case 3:
      c.baselineY = h - (h >> 2), c.scaleY = 12288, c.peakDecay = 256;
      DrawBandBars(c);
      break;
    default:
      break;
  }
}

void FrameDriver::Render(const FrameEnvironment& env) {
  WarpEffect& w = r_.Warp();
  EffectContext& c = r_.Context();
  if (!WarpReady(c)) return;
  // Set in the first three frames, whether automode is on or not; Automode clears it once its
  // start phase is over.
  if (r_.frameCounter < 3) w.automodeStart = true;
  ++r_.frameCounter;
  // Two frames within one millisecond count as one millisecond apart.
  c.frameRate = 1000.0 / static_cast<double>(std::max<int64_t>(env.now - r_.lastFrameTick, 1));
  r_.lastFrameTick = env.now;
  // Each step feeds the next ones: the samples give the offsets, loudness and FFT input, and the
  // spectrum needs the finished FFT.
  FetchSamples(c, env.ring);
  ScaleScopeSamples(c);
  if (w.beatDetectionOn) DetectBeat(c);
  RunFft(c);
  ComputeLogSpectrum(c);
  w.frameRendered = true;
  if (r_.pictureCountdown > 0) --r_.pictureCountdown;
  w.Warp(c);
  // About one frame in a thousand. It comes after the countdown above, so the 1 lasts until Show
  // in this frame.
  if (w.automode && Rand() / 32768.0 < 0.001 && w.fadeValue > 3000) r_.pictureCountdown = 1;
  HiddenKeys(env);
  if (r_.lightSpotsOn && r_.lastFrameTick % 7 == 0) {
    c.lightSpotRadius = 15;
    // A random place in the middle eighth of the area, from 0.4375 to 0.5625 of each side.
    c.drawingX = static_cast<int32_t>(std::trunc((Rand() / 32768.0 * 0.125 + 0.4375) * c.effectWidth));
    c.baselineY = static_cast<int32_t>(std::trunc((Rand() / 32768.0 * 0.125 + 0.4375) * c.effectHeight));
    c.lightSpotShift = 3;
    w.DrawLightSpot(c);
  }
  if (w.stereoscopeOn) {
    c.baselineY = c.effectHeight / 2, c.drawingX = c.effectWidth / 2;
    c.drawingColor = 0x20C0E0;
    c.scaleX = c.scaleY = 2000;
    DrawStereoscope(c);
  }
  if (w.gridOn) {
    c.drawingColor = 0xFFFFFF;
    w.DrawGrid(c);
  }
  const int32_t count = std::max(c.colorTableCount, 1);
  // Goes back to 0 after the last entry, and also when a shorter colour table has left the index
  // beyond its end.
  if (c.colorCycleIndex >= count - 1 || c.colorCycleIndex < 0)
    c.colorCycleIndex = 0;
  else
    ++c.colorCycleIndex;
  const uint32_t color = ColorOf(c.colorTable[static_cast<size_t>(c.colorCycleIndex)]);
  // Full brightness doubles the scope colour and a quarter leaves it as it is, so a fade stays
  // bright for longer than its number suggests.
  DrawStyle(color, 2 * std::sqrt(brightness));
  if (w.viewMode == kSmallView)
    w.ApplyMask(c);
  else
    w.FadeEdges(c);
  Show(env);
  // The dimmer traces are carried into the next frame by the warp.
  if (w.style == 0) DrawStyle(color, brightness);
}

void FrameDriver::Show(const FrameEnvironment& env) {
  WarpEffect& w = r_.Warp();
  EffectContext& c = r_.Context();
  if (r_.pictureCountdown > 0) {
    // Centres the scaled picture; the result is negative when it is larger than the area.
    c.drawingX = (c.effectWidth - c.pictureOutWidth) / 2;
    c.baselineY = (c.effectHeight - c.pictureOutHeight) / 2;
    w.OverlayPicture(c);
  }
  if (w.viewMode == kFullScreen) {
    r_.CopyToDisplay();
    return;
  }
  if (!env.output || !r_.targetWindow) return;
  const bool small = w.viewMode == kSmallView;
  // The mask is handed on only if it has a byte for every area pixel, since it goes out as a bare
  // pointer without a length.
  const bool masked = small && c.punchMask.size() >= static_cast<size_t>(c.pixelCount);
  // The row length is that of the whole image, which can be larger than the area shown.
  env.output->Show(r_.targetWindow, r_.outputX, r_.outputY, c.PixelAt(c.otherFrame, 0, 0),
                   c.rowBytes, c.effectWidth, c.effectHeight,
                   masked ? c.punchMask.data() : nullptr);
}

}  // namespace visualiser
