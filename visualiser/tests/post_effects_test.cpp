// Picture overlay, grid, light spot, edge fade and the mask output.
#include "visualiser/renderer_state.h"
#include "visualiser/tests/visualiser_fixtures.h"

namespace visualiser {
namespace {

// The tests call single effects directly on a small 40 x 30 view, without a frame driver, so each
// one sets the fields its effect reads.
class PostEffects : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    renderer.Setup(0, 0, 0, 40, 30, 40, 30);
    Fill(c().currentFrame, 0);
  }
  EffectContext& c() { return renderer.Context(); }
  WarpEffect& w() { return renderer.Warp(); }
  // Sets the three colour bytes and leaves the fourth alone. The loops repeat the size given in
  // `SetUp` and must change with it.
  void Fill(uint8_t* image, uint8_t value) {
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) std::fill_n(c().PixelAt(image, x, y), 3, value);
  }
  const uint8_t* Current(int x, int y) { return c().PixelAt(c().currentFrame, x, y); }
  AnimationRenderer renderer;
};

TEST_F(PostEffects, TheGridPulsesWithAPeriodOf128Frames) {
  std::vector<int> dot;  // the grid dot's blue byte after each frame
  for (int frame = 1; frame <= 128; ++frame) {
    // Cleared each time, so the dot shows this frame's brightness alone.
    Fill(c().currentFrame, 0);
    c().drawingColor = 0xFFFFFF;
    w().DrawGrid(c());
    dot.push_back(Current(15, 15)[0]);
    EXPECT_EQ(Current(16, 15)[0], 0);  // only every 15th pixel
  }
  // Index 31 is the 32nd frame. From 2048 the phase rises to 4096 there, falls to 0 by frame 96
  // and is back at 2048 after 128, an average of 64 a frame.
  EXPECT_EQ(dot[31], 255);  // phase 4096 from 2048 at set-up
  EXPECT_EQ(dot[95], 0);    // phase 0
  EXPECT_EQ(*std::max_element(dot.begin(), dot.end()), 255);
  EXPECT_EQ(c().gridPhase, 2048);
}

TEST_F(PostEffects, EdgesDarkenTowardsTheBorder) {
  Fill(c().currentFrame, 255);
  w().FadeEdges(c());
  // The factor is in 4096ths, 512 at the border plus 358 for each pixel inwards: 31 at distance 0,
  // 54 at 1 and 232 at 9. In the corner both directions apply in turn, with rounding down after
  // each, so 255 becomes 31 and then 3.
  EXPECT_EQ(Current(20, 0)[0], 255 * 512 >> 12);
  EXPECT_EQ(Current(20, 1)[1], 255 * 870 >> 12);
  EXPECT_EQ(Current(39, 15)[2], 255 * 512 >> 12);
  EXPECT_EQ(Current(0, 0)[0], (255 * 512 >> 12) * 512 >> 12);  // both factors
  EXPECT_EQ(Current(20, 15)[0], 255);
  EXPECT_EQ(Current(20, 9)[0], 255 * (512 + 9 * 358) >> 12);
}

TEST_F(PostEffects, TheMaskCutsTheViewIntoTheBackground) {
  std::vector<uint8_t> background(static_cast<size_t>(124) * 30, 0);  // 40 pixels, 4 bytes spare
  for (int y = 0; y < 30; ++y) std::fill_n(&background[static_cast<size_t>(y) * 124], 120, uint8_t{33});
  c().backgroundPixels = background.data();
  c().backgroundRowBytes = 124;
  Fill(c().currentFrame, 200);
  std::fill(c().punchMask.begin(), c().punchMask.end(), uint8_t{0});
  c().punchMask[5 * 40 + 6] = 128;
  w().ApplyMask(c());
  // Mask 128 halves 200 to 100. None of the background's 33 is mixed in; a blend would give about
  // 116.
  EXPECT_EQ(c().PixelAt(c().otherFrame, 6, 5)[0], 100);
  EXPECT_EQ(c().PixelAt(c().otherFrame, 7, 5)[2], 33);
  c().backgroundPixels = nullptr;
  w().ApplyMask(c());
  EXPECT_EQ(c().PixelAt(c().otherFrame, 7, 5)[2], 0);
}

TEST_F(PostEffects, ALightSpotDrawsRingsAndGlow) {
  Fill(c().currentFrame, 10);
  c().lightSpotRadius = 5;
  c().lightSpotShift = 3;
  c().drawingX = 20;
  c().baselineY = 15;
  w().DrawLightSpot(c());
  EXPECT_EQ(Current(20, 15)[0], 100);
  EXPECT_EQ(Current(20, 15)[1], 10);
  // Four pixels from the centre, blue gains 106 instead of 90 and green gains 2 instead of 0, so
  // the glow grows outwards until it stops at the radius. Red keeps its 10.
  EXPECT_EQ(Current(24, 15)[0], 116);
  EXPECT_EQ(Current(24, 15)[1], 12);
  EXPECT_EQ(Current(25, 15)[0], 10);  // on the radius: outside
  EXPECT_EQ(Current(20, 15)[2], 10);
}

TEST_F(PostEffects, ThePictureLightensItsRectangleOnly) {
  Fill(c().pictureFrame, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) std::fill_n(c().PixelAt(c().pictureFrame, x, y), 3, uint8_t{90});
  c().pictureOutWidth = 6;
  c().pictureOutHeight = 4;
  // The picture would cover columns 37 to 42, but the view ends at 39. Its rows are 2 to 5, so row
  // 6 keeps 50.
  c().drawingX = 37;  // cut at the right edge
  c().baselineY = 2;
  Fill(c().currentFrame, 50);
  std::fill_n(c().PixelAt(c().currentFrame, 38, 3), 3, uint8_t{120});
  w().OverlayPicture(c());
  // Each byte keeps the brighter value: 90 replaces 50, but the 120 below stays.
  EXPECT_EQ(Current(37, 2)[0], 90);
  EXPECT_EQ(Current(38, 3)[0], 120);
  EXPECT_EQ(Current(36, 2)[0], 50);
  EXPECT_EQ(Current(37, 6)[0], 50);
}

}  // namespace
}  // namespace visualiser
