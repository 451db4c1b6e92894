// One frame: when it draws, what the keys do (held and pressed), automode giving way to a key,
// the switches between the window view and full screen, and how the sound shapes the picture.
#include "visualiser/frame_driver.h"

#include <cmath>
#include <set>

#include "visualiser/fakes/fake_full_screen_display.h"
#include "visualiser/frame_output.h"
#include "visualiser/tests/visualiser_fixtures.h"

namespace visualiser {
namespace {

// Keys stay in `down` until a test changes the set, so a key left there over several frames is
// held, not pressed again.
class FakeInput : public AnimationInput {
 public:
  bool Down(VisualKey key) const override { return down.count(key) != 0; }
  uint32_t Buttons() const override { return buttons; }
  PointerPlace Pointer(uint32_t& w, int& x, int& y) const override {
    w = window, x = px, y = py;
    return place;
  }
  // Reads and clears the flag in one step, so one request set by a test is reported to a single
  // call.
  bool TakeLeaveRequest() override { return std::exchange(leave, false); }

  std::set<VisualKey> down;
  uint32_t buttons = 0;
  PointerPlace place = PointerPlace::None;
  uint32_t window = 0;
  int px = 0, py = 0;
  bool leave = false;
};

class FakeOutput : public FrameOutput {
 public:
  void Show(platform::WindowId window, int, int, const uint8_t* pixels, int rowBytes, int width,
            int height, const uint8_t* mask) override {
    ++shown;
    lastWindow = window;
    masked = mask != nullptr;
    // Keeps the three colour bytes of each pixel and drops the fourth byte and any row padding, so
    // two frames of equal size can be compared byte by byte.
    last.clear();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int ch = 0; ch < 3; ++ch) last.push_back(pixels[y * rowBytes + x * 4 + ch]);
  }
  int shown = 0;
  platform::WindowId lastWindow = 0;
  bool masked = false;
  std::vector<uint8_t> last;
};

// Another program's window over the view while `covered`; remembers where it was asked.
class FakeCover : public CoverTest {
 public:
  void Watch(platform::WindowId topLevel) override { watched = topLevel; }
  bool Covered(int x, int y) override {
    ++asked, askedX = x, askedY = y;
    return covered;
  }
  bool covered = false;
  platform::WindowId watched = 0;
  // The place starts at -1, so a cover test that was not asked cannot match a real view centre.
  int asked = 0, askedX = -1, askedY = -1;
};

// 16-bit stereo sound in a ring: a sine of the amplitude, or silence.
std::vector<uint8_t> SineRing(double amplitude, int bytes = 141120) {
  // The default size is 35280 stereo frames, 0.8 s at 44100 Hz. The 440 Hz tone swells three times
  // a second between 0.2 and 1.0 of the given amplitude, which keeps the samples within 16 bits
  // for amplitudes up to 1.
  std::vector<uint8_t> ring(static_cast<size_t>(bytes));
  for (int i = 0; i + 3 < bytes; i += 4) {
    // `i / 4` is an integer division giving the stereo frame's index; both channels of a frame
    // share one time and one sample.
    const double t = i / 4 / 44100.0;
    const auto s = static_cast<int16_t>(amplitude * 32767 * std::sin(2 * M_PI * 440 * t) *
                                        (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)));
    for (int ch = 0; ch < 2; ++ch) {
      // Low byte first. The masks also hold for negative samples: -2 is stored as FE FF.
      ring[static_cast<size_t>(i + 2 * ch)] = static_cast<uint8_t>(s & 0xFF);
      ring[static_cast<size_t>(i + 2 * ch + 1)] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
  }
  return ring;
}

class Frames : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    renderer.SetFullScreenDisplay(&display);
    renderer.Setup(3, 10, 20, 145, 95, 145, 95);
    // A fixed seed makes the driver's random choices the same in every run, on which the automode
    // test's limits depend.
    driver.Seed(12345);
    env.input = &input;
    env.output = &output;
    env.songPlaying = true;
    env.visualiserActive = true;
    env.now = 1000;
  }
  void Run(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      env.now += 40;
      driver.Frame(env);
    }
  }
  WarpEffect& w() { return renderer.Warp(); }
  EffectContext& c() { return renderer.Context(); }

  fakes::FakeFullScreenDisplay display;
  AnimationRenderer renderer;
  // Bound to `renderer`, so it is declared after it: members are initialised in order of
  // declaration and destroyed in reverse.
  FrameDriver driver{renderer};
  FakeInput input;
  FakeOutput output;
  FrameEnvironment env;
};

TEST(Units, PaceAndFadeConversions) {
  // These pairs lie on one line, zoom = (pace - 800) / 100, so 800 stands still at 0 and the ends
  // 0 and 1600 give -8 and 8.
  struct Case {
    int32_t pace;
    double zoom;
  } paces[] = {{0, -8.0}, {800, 0.0}, {900, 1.0}, {1600, 8.0}};
  for (const Case& k : paces) {
    EXPECT_DOUBLE_EQ(ZoomOf(k.pace), k.zoom);
    EXPECT_EQ(PaceOf(k.zoom), k.pace);
  }
  // Zero percent is a separate case: 1 percent already gives 2100, half of the full 4200. The
  // scale in between is not straight, since 4000 reads back as 64 percent where a straight line
  // from 1 to 100 would give about 91.
  EXPECT_EQ(FadeOf(0), 0);
  EXPECT_EQ(FadeOf(100), 4200);
  EXPECT_EQ(FadeOf(1), 2100);
  EXPECT_EQ(FadePercentOf(4200), 100);
  EXPECT_EQ(FadePercentOf(4000), 64);
  EXPECT_EQ(FadePercentOf(0), 0);
}

TEST_F(Frames, TheSmallViewDrawsOnlyWhileASongPlays) {
  env.songPlaying = false;
  Run(3);
  EXPECT_EQ(output.shown, 0);
  // The counter shows that no frame was even computed, not just that none was handed to the
  // output.
  EXPECT_EQ(renderer.frameCounter, 0);
  env.songPlaying = true;
  Run(3);
  EXPECT_EQ(output.shown, 3);
  EXPECT_EQ(output.lastWindow, 3u);
  EXPECT_TRUE(output.masked);  // the skin shows where the mask is empty
}

TEST_F(Frames, ACoveredViewDrawsNothingAndReadsNoKeyUntilItIsUncovered) {
  FakeCover cover;
  env.cover = &cover;
  w().automode = false;
  struct Case {
    int8_t mode;
    int centreX, centreY;  // in the top-level window: the view's place plus half its size
  } cases[] = {{kSmallView, 10 + 72, 20 + 47}, {kWindowView, 30 + 160, 40 + 100}};
  // Halves are whole numbers: 145 x 95 gives 72 and 47, and the window view of 320 x 200 gives 160
  // and 100.
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.mode));
    if (k.mode == kWindowView) {
      renderer.EnterWindowMode(9);
      renderer.pointerOriginX = 30, renderer.pointerOriginY = 40;
    }
    const int framesBefore = renderer.frameCounter, shownBefore = output.shown;
    // Saved rather than assumed off, because the first case leaves the stereoscope switched on for
    // the second.
    const bool stereoscope = w().stereoscopeOn;
    cover.covered = true;
    input.down = {VisualKey::T};
    Run(3);
    EXPECT_EQ(cover.askedX, k.centreX);
    EXPECT_EQ(cover.askedY, k.centreY);
    EXPECT_EQ(renderer.frameCounter, framesBefore);
    EXPECT_EQ(output.shown, shownBefore);
    EXPECT_EQ(w().stereoscopeOn, stereoscope) << "a key was read under the cover";
    // Uncovered, the next frame draws and the key held meanwhile acts.
    cover.covered = false;
    // T was down through three covered frames, yet counts as a fresh press here: covered frames do
    // not record the key as held. Keys held while `keysEnabled` is false behave the other way.
    Run();
    EXPECT_EQ(renderer.frameCounter, framesBefore + 1);
    EXPECT_EQ(output.shown, shownBefore + 1);
    EXPECT_NE(w().stereoscopeOn, stereoscope);
    // A frame without T, so that the next case's T is a new press.
    input.down.clear();
    Run();
  }
}

TEST_F(Frames, FullScreenDrawsWhateverLiesOverTheMainWindow) {
  FakeCover cover;
  env.cover = &cover;
  w().automode = false;
  renderer.EnterWindowMode(9);
  env.visualiserActive = true;
  input.down = {VisualKey::Enter};
  // This uncovered frame starts in the window view, asks the cover once and then switches. The two
  // covered frames below must draw without asking, which keeps the count at 1.
  Run();
  ASSERT_EQ(w().viewMode, kFullScreen);
  input.down.clear();
  cover.covered = true;
  const int before = renderer.frameCounter;
  Run(2);
  EXPECT_EQ(renderer.frameCounter, before + 2);
  EXPECT_EQ(cover.asked, 1) << "only the frame in the window view asks";
}

TEST_F(Frames, LoudSoundMakesABusierPictureThanSilence) {
  // Returns the summed change between successive frames, 29 comparisons for 30 frames. `env.ring`
  // receives a pointer to the samples, and a temporary passed in lives until the call ends, so the
  // frames must all run in here.
  auto change = [&](const std::vector<uint8_t>& ring) {
    renderer.Setup(3, 10, 20, 145, 95, 145, 95);
    renderer.EnterWindowMode(3);  // unmasked, so every pixel counts
    env.ring = {ring.data(), static_cast<int32_t>(ring.size()), 0};
    long total = 0;
    std::vector<uint8_t> before;
    for (int i = 0; i < 30; ++i) {
      // 7056 bytes are 1764 stereo frames, 40 ms of sound, in step with the 40 that `Run` adds to
      // the clock. The ring wraps after 20 steps, and the mask keeps the offset on a stereo frame.
      env.ring.playOffset = (i * 7056) % static_cast<int32_t>(ring.size()) & ~3;
      Run();
      if (!before.empty())
        for (size_t k = 0; k < before.size(); ++k) total += std::abs(before[k] - output.last[k]);
      before = output.last;
    }
    return total;
  };
  const long silent = change(SineRing(0.0));
  const long loud = change(SineRing(0.9));
  // The added 1000 keeps the comparison meaningful if silence changes nothing at all.
  EXPECT_GT(loud, 2 * silent + 1000) << "silent " << silent << " loud " << loud;
}

// A steady sound has no beat: automode still changes the effect after its fade-out, so that the
// picture never stays dark for more than a moment while music plays.
TEST_F(Frames, AutomodeWithoutABeatDarkensOnlyForAMoment) {
  const std::vector<uint8_t> ring = SineRing(0.5);
  // The test leaves the play offset at 0, so the swell in the ring does not move past and the
  // sound stays level.
  env.ring = {ring.data(), static_cast<int32_t>(ring.size()), 0};
  w().automode = true;
  int dark = 0, longestDark = 0, changes = 0;
  int32_t lastChange = w().lastChangeFrame;
  int beats = 0;
  for (int i = 0; i < 1000; ++i) {
    Run();
    // Beats in the first 101 frames are not counted, which leaves room for one at the start of the
    // tone.
    if (i > 100 && c().beat) ++beats;
    // Counts consecutive frames at zero brightness; one lit frame starts the count again.
    dark = driver.brightness == 0 ? dark + 1 : 0;
    longestDark = std::max(longestDark, dark);
    if (w().lastChangeFrame != lastChange) ++changes;
    lastChange = w().lastChangeFrame;
  }
  ASSERT_EQ(beats, 0) << "the tone is not steady";
  EXPECT_LE(longestDark, 15);
  // Without this the darkness limit would also hold for an automode that never fades or changes
  // the effect.
  EXPECT_GE(changes, 4);
}

TEST_F(Frames, AHeldDigitRequestsItsEffectAndTheFieldIsRebuiltOnlyOnAChange) {
  w().automode = false;
  input.down = {VisualKey::Digit7};
  Run();
  EXPECT_EQ(w().effectNumber, 7);
  EXPECT_TRUE(w().changes.effect);
  // Digit7 is still down in these frames, but effect 7 is already current, so holding it asks for
  // no further rebuild.
  Run();  // the rebuild asked for takes one more frame; then nothing is pending
  EXPECT_EQ(renderer.warpMapCountdown, 0);
  Run();
  EXPECT_EQ(w().fieldRebuildRequest, 0);
  EXPECT_EQ(renderer.warpMapCountdown, 0);
}

TEST_F(Frames, APressedKeyActsOncePerPress) {
  w().automode = false;
  input.down = {VisualKey::T};
  Run(3);
  EXPECT_TRUE(w().stereoscopeOn);
  input.down.clear();
  // A frame with no key down ends the hold, so the next T is a new press.
  Run();
  input.down = {VisualKey::T};
  Run();
  EXPECT_FALSE(w().stereoscopeOn);
}

TEST_F(Frames, AnyKeySwitchesAutomodeOffAndASwitchesItOn) {
  ASSERT_TRUE(w().automode);
  input.down = {VisualKey::W};
  Run();
  EXPECT_FALSE(w().automode);
  EXPECT_EQ(w().style, 1);
  EXPECT_TRUE(w().changes.automode);
  input.down = {VisualKey::A};
  Run();
  EXPECT_TRUE(w().automode);
  input.down = {VisualKey::A, VisualKey::Ctrl};
  Run();  // Ctrl+A is not the visualiser's
  EXPECT_TRUE(w().automode);
}

TEST_F(Frames, PaceAndFadeKeysStopAtTheirLimits) {
  w().automode = false;
  // Each start lies within one key step of a limit. K from pace 5 must stop at 0, zoom -8, and L
  // from 1595 at 1600, zoom 8. O goes from 1 percent, 2100, straight to 0, and P stays at 4200.
  struct Case {
    VisualKey key;
    double zoomBefore;
    int32_t fadeBefore;
    double zoomAfter;
    int32_t fadeAfter;
  } cases[] = {
      {VisualKey::K, ZoomOf(5), 4000, -8.0, 4000},
      {VisualKey::L, ZoomOf(1595), 4000, 8.0, 4000},
      {VisualKey::O, 1.0, FadeOf(1), 1.0, 0},
      {VisualKey::P, 1.0, FadeOf(100), 1.0, 4200},
  };
  for (const Case& k : cases) {
    c().zoom = k.zoomBefore;
    w().fadeValue = k.fadeBefore;
    input.down = {k.key};
    Run();
    input.down.clear();
    EXPECT_DOUBLE_EQ(c().zoom, k.zoomAfter);
    EXPECT_EQ(w().fadeValue, k.fadeAfter);
  }
}

TEST_F(Frames, EnterSwitchesFullScreenOnlyWhileActiveAndEscapeReturns) {
  w().automode = false;
  renderer.EnterWindowMode(9);
  env.visualiserActive = false;
  input.down = {VisualKey::Enter};
  Run();
  EXPECT_EQ(w().viewMode, kWindowView);
  input.down.clear();
  // Releases Enter before the visualiser becomes active, so that the next Enter is a new press.
  Run();
  env.visualiserActive = true;
  input.down = {VisualKey::Enter};
  Run();
  EXPECT_EQ(w().viewMode, kFullScreen);
  EXPECT_TRUE(display.open);
  // Frames go to the display's surface, 640 x 360 from row 60.
  Run();
  input.down.clear();
  Run();
  // Row 200 lies inside the picture's rows 60 to 419; row 10 lies in the band above it, which must
  // be black.
  EXPECT_NE(display.surface[static_cast<size_t>(200 * display.pitch + 320 * 4 + 1)], 0xAB);
  EXPECT_EQ(display.surface[static_cast<size_t>(10 * display.pitch + 4)], 0);
  input.down = {VisualKey::Esc};
  Run();
  EXPECT_EQ(w().viewMode, kWindowView);
  EXPECT_FALSE(display.open);
  EXPECT_EQ(renderer.targetWindow, 9u);
}

TEST_F(Frames, LosingTheFocusLeavesFullScreen) {
  w().automode = false;
  renderer.EnterWindowMode(9);
  // Called directly, so neither the Enter key nor its check for an active visualiser takes part.
  renderer.EnterFullScreen();
  ASSERT_EQ(w().viewMode, kFullScreen);
  Run();
  input.leave = true;
  Run();
  EXPECT_EQ(w().viewMode, kWindowView);
  EXPECT_FALSE(display.open);
}

TEST_F(Frames, KeysHeldWhileTheyAreNotTheVisualisersNeverAct) {
  w().automode = false;
  env.keysEnabled = false;  // a text field has the keys
  input.down = {VisualKey::T, VisualKey::Digit4};
  Run(2);
  // The driver must note held keys even while it ignores them; otherwise T would look newly
  // pressed in this frame.
  env.keysEnabled = true;  // still held when the field closes: no new press
  Run();
  EXPECT_FALSE(w().stereoscopeOn);
  input.down.clear();
  Run();
  input.down = {VisualKey::T};
  Run();
  EXPECT_TRUE(w().stereoscopeOn);
}

TEST_F(Frames, ASetKeyIsAppliedWithoutPollingTheKeyboard) {
  w().automode = false;
  // Stands in for a key already read. `skipPoll` lasts one frame: Q is ignored first, leaving
  // style 2, and read in the second frame, giving style 0. The grid staying on there shows that
  // `u` did not act again.
  w().keys.u = true;
  w().skipPoll = true;
  input.down = {VisualKey::Q};  // not polled in this frame
  w().style = 2;
  Run();
  EXPECT_TRUE(w().gridOn);
  EXPECT_EQ(w().style, 2);
  EXPECT_FALSE(w().keys.u);  // acts once
  Run();
  EXPECT_TRUE(w().gridOn);
  EXPECT_EQ(w().style, 0);
}

TEST_F(Frames, TheRightButtonInTheWindowViewMovesTheFieldAndSkipsTheKeys) {
  w().automode = false;
  renderer.EnterWindowMode(9);
  // The pointer is reported in window 4, not in the view's window 9, so the view's origin is
  // subtracted: 180 - 100 = 80 and 150 - 50 = 100. Scaled to 4096 across 320 x 200, the centre
  // becomes 1024, 2048.
  renderer.pointerRoot = 4, renderer.pointerOriginX = 100, renderer.pointerOriginY = 50;
  input.place = PointerPlace::Window, input.window = 4, input.px = 180, input.py = 150;
  input.buttons = kPointerRight;
  input.down = {VisualKey::Digit5};
  Run();
  EXPECT_EQ(c().fieldCentreX, 80 * 4096 / 320);
  EXPECT_EQ(c().fieldCentreY, 100 * 4096 / 200);
  EXPECT_NE(w().effectNumber, 5);
}

}  // namespace
}  // namespace visualiser
