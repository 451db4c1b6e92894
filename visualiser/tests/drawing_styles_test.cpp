// The drawing styles and the colour helpers.
#include "visualiser/drawing_styles.h"

#include <algorithm>

#include "visualiser/renderer_state.h"
#include "visualiser/tests/visualiser_fixtures.h"

namespace visualiser {
namespace {

class Styles : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    renderer.Setup(0, 0, 0, 145, 95, 145, 95);
    ClearFrame(c());
  }
  EffectContext& c() { return renderer.Context(); }
  uint32_t At(int x, int y) { return ColorAt(c().PixelAt(c().currentFrame, x, y)); }
  // The rows of column x that were drawn.
  std::vector<int> DrawnRows(int x) {
    std::vector<int> rows;
    for (int y = 0; y < c().effectHeight; ++y)
      if (At(x, y) != 0) rows.push_back(y);
    return rows;
  }
  int DrawnPixels() {
    int n = 0;
    for (int y = 0; y < c().effectHeight; ++y)
      for (int x = 0; x < c().effectWidth; ++x) n += At(x, y) != 0;
    return n;
  }
  AnimationRenderer renderer;
};

TEST(Colors, ScaleAndBlend) {
  EXPECT_EQ(ScaleColor(0.5, 0x00FF8040), 0x007F4020u);
  EXPECT_EQ(ScaleColor(2.0, 0x00FF8040), 0x00FFFF80u);
  EXPECT_EQ(BlendColors(-1, 0x10, 0x20), 0x10u);
  EXPECT_EQ(BlendColors(1, 0x10, 0x20), 0x20u);
  EXPECT_EQ(BlendColors(0.25, 0x00000000, 0x00FFFFFF), 0x003F3F3Fu);
}

TEST_F(Styles, SilenceDrawsTwoFlatScopeLinesInThreeQuartersOfTheColour) {
  c().drawingColor = 0x00FF8040;
  c().scaleY = 1024;
  for (int channel : {1, 0}) {
    c().scopeChannel = channel;
    c().baselineY = channel == 1 ? 95 / 8 + 95 / 4 : 95 / 8 + 95 / 2;
    DrawScope(c());
  }
  // The last column only receives the second half of a step, so a flat trace ends before it.
  for (int x : {0, 70, 143}) EXPECT_EQ(DrawnRows(x), (std::vector<int>{34, 58})) << x;
  EXPECT_EQ(At(10, 34), 0x00BF6030u);
}

TEST_F(Styles, AStepOfNineRowsIsSplitFiveAndFour) {
  c().drawingColor = 0xFFFFFF;
  c().scaleY = 4096;
  c().scopeChannel = 1;
  c().baselineY = 50;
  std::fill(c().leftOffsets.begin(), c().leftOffsets.end(), int16_t{0});
  std::fill(c().leftOffsets.begin() + 1, c().leftOffsets.end(), int16_t{9});
  DrawScope(c());
  EXPECT_EQ(DrawnRows(0), (std::vector<int>{46, 47, 48, 49, 50}));
  // Rows 42 to 45 finish the step; row 41 is sample 1's own level, set by the next step.
  EXPECT_EQ(DrawnRows(1), (std::vector<int>{41, 42, 43, 44, 45}));
  // The trace gets brighter away from the baseline.
  EXPECT_GT(At(0, 46) & 0xFF, At(0, 50) & 0xFF);
}

TEST_F(Styles, TheScopeOnlyDrawsInsideTheArea) {
  c().drawingColor = 0xFFFFFF;
  c().scaleY = 4096;
  c().scopeChannel = 0;
  c().baselineY = 5;
  std::fill(c().rightOffsets.begin(), c().rightOffsets.end(), int16_t{0});
  c().rightOffsets[1] = 40;  // far above the top
  c().rightOffsets[2] = -200;  // far below the bottom
  DrawScope(c());
  EXPECT_EQ(DrawnRows(0).front(), 0);
  EXPECT_EQ(DrawnRows(2).back(), 94);
}

TEST_F(Styles, SpectrumStylesOnSilence) {
  std::fill(c().logSpectrum.begin(), c().logSpectrum.end(), int16_t{0});
  c().scaleY = 11500;
  c().peakDecay = 256;
  c().baselineY = 95 - 95 / 8;
  DrawSpectrumDots(c());
  EXPECT_EQ(DrawnRows(0), (std::vector<int>{c().baselineY}));
  EXPECT_EQ(DrawnRows(144), (std::vector<int>{c().baselineY}));
  ClearFrame(c());
  c().scaleY = 8192;
  c().baselineY = 95 / 2;
  DrawSpectrumBars(c());
  EXPECT_EQ(DrawnPixels(), 0);
}

TEST_F(Styles, MirroredBarsUseEveryOtherColumnAndHoldTheirPeaks) {
  std::fill(c().logSpectrum.begin(), c().logSpectrum.end(), int16_t{2048});
  c().scaleY = 8192;
  c().peakDecay = 1024;
  c().baselineY = 47;
  DrawSpectrumBars(c());
  const int h = ((95 * 2048) >> 10) * 8192 >> 17;  // 11 rows
  EXPECT_EQ(DrawnRows(10).size(), static_cast<size_t>(2 * h - 1));
  EXPECT_TRUE(DrawnRows(11).empty());
  EXPECT_EQ(At(10, 47), ColorOf(c().palette[2048 >> 4]));
  // Silence next frame: the held value, less the decay, still shows.
  std::fill(c().logSpectrum.begin(), c().logSpectrum.end(), int16_t{0});
  ClearFrame(c());
  DrawSpectrumBars(c());
  EXPECT_EQ(DrawnRows(10).size(), static_cast<size_t>(2 * ((((95 * 1024) >> 10) * 8192 >> 17)) - 1));
}

TEST_F(Styles, BandPeaksHoldThenFallFasterAndBounce) {
  c().scaleY = 12288;
  c().baselineY = 95 - 95 / 4;
  std::fill(c().logSpectrum.begin(), c().logSpectrum.end(), int16_t{0});
  c().logSpectrum[4] = 3000;  // band 2
  DrawBandBars(c());
  EXPECT_EQ(c().bandPeaks[2], 3000);  // raised and kept this frame
  std::fill(c().logSpectrum.begin(), c().logSpectrum.end(), int16_t{0});
  std::fill(c().peakHold.begin(), c().peakHold.end(), int16_t{0});
  std::vector<int32_t> peaks;
  for (int frame = 0; frame < 3; ++frame) {
    DrawBandBars(c());
    peaks.push_back(c().bandPeaks[2]);
  }
  EXPECT_EQ(peaks, (std::vector<int32_t>{2984, 2952, 2904}));
  // A peak below 0 turns upwards at three eighths of its speed.
  c().bandPeaks[2] = 10;
  c().bandSpeeds[2] = 8192 * 10;
  DrawBandBars(c());
  EXPECT_EQ(c().bandPeaks[2], 166);  // (5120 - 90112) >> 9 = -166, mirrored
  EXPECT_EQ(c().bandSpeeds[2], -(8192 * 11 * 3 / 8));
}

TEST_F(Styles, BandsOnSilenceDrawOnlyPeakLinesOnTheBaseline) {
  c().scaleY = 12288;
  c().baselineY = 95 - 95 / 4;
  std::fill(c().logSpectrum.begin(), c().logSpectrum.end(), int16_t{0});
  DrawBandBars(c());
  const int b = (145 - 20) / 10, n = b / 4 + b / 2;
  int drawn = 0;
  for (int x = 0; x < 145; ++x) {
    for (int y : DrawnRows(x)) {
      EXPECT_EQ(y, c().baselineY);
      ++drawn;
    }
  }
  EXPECT_EQ(drawn, 10 * n);
  EXPECT_NE(At(10 + b / 4, c().baselineY), 0u);
}

TEST_F(Styles, TheStereoscopeOfEqualChannelsIsNoDiagonal) {
  c().scaleX = c().scaleY = 2000;
  c().drawingX = 72;
  c().baselineY = 47;
  for (int i = 0; i < 145; ++i) {
    c().leftOffsets[i] = c().rightOffsets[i] =
        static_cast<int16_t>(40 * std::sin(i * 2 * 3.14159265 / 145));
  }
  DrawStereoscope(c());
  // With the right channel half a window later, x follows minus y: points both above and below
  // the centre lie on the same side.
  int sameSide = 0;
  for (int y = 0; y < 95; ++y)
    for (int x = 0; x < 145; ++x)
      if (At(x, y) != 0 && (x - 72) * (y - 47) > 0) ++sameSide;
  EXPECT_EQ(sameSide, 0);
  EXPECT_GT(DrawnPixels(), 20);
}

}  // namespace
}  // namespace visualiser
