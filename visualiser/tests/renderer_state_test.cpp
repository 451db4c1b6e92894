// The renderer: set-up, re-binding and the three display modes.
#include "visualiser/renderer_state.h"

#include "ui/window_control.h"
#include "visualiser/fakes/fake_full_screen_display.h"
#include "visualiser/tests/visualiser_fixtures.h"

namespace visualiser {
namespace {

// Drives an AnimationRenderer from one view to another and compares its buffers, flags and display
// calls after each step. SetUp begins in a 145 x 95 small view inside an empty folder, so loading
// falls back to built-in defaults. Modes form a chain: full screen is reached from window mode and
// left through it, and the shortcuts between small view and full screen are ignored. The fake
// display records what the renderer asked of it. ui::VisualiserFullScreen is global, so it
// outlives a single renderer and is checked along with the renderer's own view mode.
class Renderer : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    renderer.SetFullScreenDisplay(&display);
    renderer.Setup(7, 30, 40, 145, 95, 145, 95);
  }
  EffectContext& c() { return renderer.Context(); }
  WarpEffect& w() { return renderer.Warp(); }
  // The effect area and the bitmap are separate sizes: pixelCount and indexMap follow the area,
  // while row length, image size and the per-column sample arrays follow the bitmap. For 640 x 360
  // in 640 x 480 that means 230400 map entries but 1228800 image bytes.
  void ExpectView(int ew, int eh, int bw, int bh) {
    EXPECT_EQ(c().effectWidth, ew);
    EXPECT_EQ(c().effectHeight, eh);
    EXPECT_EQ(c().bitmapWidth, bw);
    EXPECT_EQ(c().bitmapHeight, bh);
    EXPECT_EQ(c().pixelCount, ew * eh);
    EXPECT_EQ(c().rowBytes, bw * 4);
    EXPECT_EQ(c().images[0].size(), static_cast<size_t>(bw) * 4 * bh);
    EXPECT_EQ(c().leftSamples.size(), static_cast<size_t>(bw));
    EXPECT_EQ(c().indexMap.size(), static_cast<size_t>(ew * eh));
  }
  // Declared before the renderer, so it is destroyed after it; the renderer is given its address.
  fakes::FakeFullScreenDisplay display;
  AnimationRenderer renderer;
};

TEST_F(Renderer, ConstructionValues) {
  AnimationRenderer fresh;
  EXPECT_EQ(fresh.Warp().style, 0);
  EXPECT_EQ(fresh.Warp().viewMode, kSmallView);
  EXPECT_TRUE(fresh.Warp().automode);
  EXPECT_EQ(fresh.Warp().effectNumber, 1);
  EXPECT_EQ(fresh.Warp().fadeValue, 4000);
  EXPECT_EQ(fresh.Warp().requestedEffect, kNoEffect);
  EXPECT_EQ(fresh.Warp().pictureCount, 1);
  EXPECT_EQ(fresh.Warp().pictureList[0], "wubo.bmp");
  EXPECT_EQ(fresh.Warp().maskFileName, "GrauRandMaske.bmp");
  EXPECT_TRUE(fresh.Warp().beatDetectionOn);
  // Before Setup there is no view, so there are no pixels to work on.
  EXPECT_EQ(fresh.Context().pixelCount, 0);
}

TEST_F(Renderer, SetupPreparesTheSmallView) {
  EXPECT_EQ(renderer.targetWindow, 7u);
  EXPECT_EQ(renderer.outputX, 30);
  EXPECT_EQ(renderer.outputY, 40);
  ExpectView(145, 95, 145, 95);
  EXPECT_EQ(renderer.pictureCountdown, -1);
  EXPECT_EQ(renderer.frameCounter, 0);
  EXPECT_EQ(c().fftSize, 1024);
  EXPECT_EQ(c().fftStages, 10);
  EXPECT_EQ(c().cosTable.size(), 5120u);
  EXPECT_EQ(c().gainTable.size(), 32768u);
  EXPECT_EQ(c().fieldScaleX, 3900);  // effect 1's field was selected
  EXPECT_EQ(c().drawingColor, 0xFFFFFFu);
  EXPECT_EQ(c().gridPhase, 2048);
  EXPECT_EQ(c().paletteFileName, "fab1.raw");
  EXPECT_EQ(c().colorTableFileName, "fab3.raw");
  EXPECT_EQ(c().frameRate, 25.0);
  EXPECT_EQ(c().zoom, 1.0);
  EXPECT_TRUE(c().automaticGain);
  // No files here: grey defaults and the colour table's error.
  EXPECT_EQ(c().palette[10].red, 245);
  // The default grey table counts as full: the count is set to 4096 before the file is opened, and
  // a missing file leaves it there.
  EXPECT_EQ(c().colorTableCount, 4096);
  EXPECT_EQ(w().errorText, "Kann Farbtabelle nicht öffnen!");
  EXPECT_TRUE(WarpReady(c()));
}

TEST_F(Renderer, FullScreenOnlyFromWindowMode) {
  renderer.EnterFullScreen();
  EXPECT_EQ(w().viewMode, kSmallView);
  // The refusal comes before the display is touched, so no depth has been tried.
  EXPECT_TRUE(display.triedDepths.empty());
  renderer.EnterSmallMode(3, 1, 2);  // already small: nothing
  EXPECT_EQ(renderer.targetWindow, 7u);

  renderer.EnterWindowMode(9);
  EXPECT_EQ(w().viewMode, kWindowView);
  ExpectView(320, 200, 320, 200);
  EXPECT_EQ(renderer.targetWindow, 9u);
  EXPECT_TRUE(w().leaveFullScreen);
  EXPECT_TRUE(w().keyEventPending);

  renderer.EnterFullScreen();
  EXPECT_EQ(w().viewMode, kFullScreen);
  EXPECT_TRUE(ui::VisualiserFullScreen);
  ExpectView(640, 360, 640, 480);
  // 32 bits was accepted at once, so the 24-bit fallback was not tried.
  EXPECT_EQ(display.triedDepths, (std::vector<int32_t>{32}));
  EXPECT_TRUE(display.backdrop);
  EXPECT_EQ(display.surface.back(), 0);  // the whole surface, padding included, cleared
  EXPECT_EQ(display.cursorX, 630);
  EXPECT_EQ(display.cursorY, 465);
  renderer.EnterSmallMode(3, 1, 2);  // full screen stays
  EXPECT_EQ(w().viewMode, kFullScreen);

  // Window mode is the way out of full screen, and it must also close the display, remove the
  // backdrop and reset the global flag.
  renderer.EnterWindowMode(9);
  EXPECT_FALSE(display.open);
  EXPECT_FALSE(display.backdrop);
  EXPECT_FALSE(ui::VisualiserFullScreen);
  renderer.EnterSmallMode(3, 1, 2);
  EXPECT_EQ(w().viewMode, kSmallView);
  EXPECT_EQ(renderer.outputX, 1);
  ExpectView(145, 95, 145, 95);
}

TEST_F(Renderer, FullScreenFallsBackTo24BitsThenGivesUp) {
  renderer.EnterWindowMode(9);
  display.acceptedDepths = {24};
  renderer.EnterFullScreen();
  EXPECT_EQ(w().viewMode, kFullScreen);
  EXPECT_EQ(renderer.displayDepth, 24);
  EXPECT_EQ(display.depth, 24);
  // Back to window mode first, because a second EnterFullScreen would otherwise not start from the
  // mode it requires.
  renderer.EnterWindowMode(9);

  display.acceptedDepths = {};
  // Drops the attempts of the successful round, so that the list below holds just the failing one.
  display.triedDepths.clear();
  renderer.EnterFullScreen();
  EXPECT_EQ(display.triedDepths, (std::vector<int32_t>{32, 24}));
  EXPECT_EQ(w().viewMode, kWindowView);
  EXPECT_TRUE(display.cursorShown);
  EXPECT_FALSE(display.backdrop);
  EXPECT_FALSE(ui::VisualiserFullScreen);
  // A failed attempt has to leave a usable window view, with buffers of the window's size and not
  // the display's.
  ExpectView(320, 200, 320, 200);
}

TEST_F(Renderer, WithoutADisplayFullScreenIsRefused) {
  AnimationRenderer bare;
  bare.Setup(1, 0, 0, 145, 95, 145, 95);
  bare.EnterWindowMode(1);
  bare.EnterFullScreen();
  EXPECT_EQ(bare.Warp().viewMode, kWindowView);
  EXPECT_FALSE(ui::VisualiserFullScreen);
}

TEST_F(Renderer, ReleaseOrSetupInFullScreenGivesTheDisplayBack) {
  // Both passes share one renderer, so the second starts from the released state that the first
  // leaves behind.
  for (bool release : {true, false}) {
    renderer.EnterWindowMode(9);
    renderer.EnterFullScreen();
    ASSERT_TRUE(display.open);
    if (release) {
      renderer.Release();
      EXPECT_FALSE(WarpReady(c()));
      EXPECT_TRUE(c().leftSamples.empty());
    } else {
      renderer.Setup(7, 30, 40, 145, 95, 145, 95);
      EXPECT_TRUE(WarpReady(c()));
    }
    EXPECT_FALSE(display.open) << release;
    EXPECT_FALSE(display.backdrop) << release;
    // Setup receives small-view sizes here, yet the mode afterwards is window view: leaving full
    // screen decides the mode, not the sizes passed in.
    EXPECT_EQ(w().viewMode, kWindowView) << release;
    EXPECT_FALSE(ui::VisualiserFullScreen) << release;
  }
}

TEST_F(Renderer, ALargerViewReallocatesThePerColumnArrays) {
  c().loudnessIndex = 3;
  // A marker value: finding 0 there afterwards shows that the array was rebuilt and not just
  // extended.
  c().leftLoudness[5] = 999;
  renderer.SetView(4, 0, 0, 400, 300, 400, 300);
  ExpectView(400, 300, 400, 300);
  EXPECT_EQ(c().peakHold.size(), 400u);
  EXPECT_EQ(c().leftLoudness[5], 0);
  EXPECT_EQ(c().frameRate, 25.0);
  // The maps are new and empty until the field is rebuilt.
  EXPECT_EQ(c().xVectors[1000], 0);
  // SetView alone leaves zero vectors, so the field must be rebuilt before the warp moves anything
  // again.
  renderer.RebuildFieldKeepingCentre();
  EXPECT_NE(c().xVectors[0], 0);
}

}  // namespace
}  // namespace visualiser
