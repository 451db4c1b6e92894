// The warp: fields, maps, the per-frame feedback with its fade, and the images' life cycle.
#include <array>

#include "visualiser/renderer_state.h"
#include "visualiser/tests/visualiser_fixtures.h"

namespace visualiser {
namespace {

// Checks the warp on an 8 x 6 area, small enough to work out pixels by hand, and on larger ones
// where fractions matter. Work flows from the effect number to the field vectors, from these to
// the index and weighting maps, and from the maps to the next image. A test that changes vectors
// or zoom must therefore call BuildWarpMap before the change shows. Warp reads the current image,
// writes the other one and exchanges them, so pointers and pixels of the old frame have to be
// taken beforehand.
class Warp : public testing::InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    renderer.Setup(0, 0, 0, 8, 6, 8, 6);
  }
  EffectContext& c() { return renderer.Context(); }
  WarpEffect& w() { return renderer.Warp(); }
  // Valid for the 8-pixel-wide area of SetUp only; tests that call Setup again compute their own
  // index.
  size_t At(int x, int y) const { return static_cast<size_t>(y) * 8 + x; }
  // The order matters: SelectField writes the vectors from which BuildWarpMap derives the maps.
  void SelectEffect(int number) {
    w().effectNumber = static_cast<int8_t>(number);
    w().SelectField(c());
    w().BuildWarpMap(c());
  }
  void FillCurrent(uint8_t value) {
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) std::fill_n(c().PixelAt(c().currentFrame, x, y), 3, value);
  }
  AnimationRenderer renderer;
};

TEST_F(Warp, AFieldOfZeroMapsEveryInnerPixelOntoItselfWithFullWeight) {
  SelectEffect(0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The last row and column always count as outside: their neighbours would leave the area.
      const bool inside = x < 7 && y < 5;
      EXPECT_EQ(c().indexMap[At(x, y)], inside ? x + 8 * y : -1) << x << "," << y;
      if (inside) {
        const uint8_t* weights = &c().weightingMap[4 * At(x, y)];
        // Full weight is 255, because each weight is stored in one byte.
        EXPECT_EQ((std::array<int, 4>{weights[0], weights[1], weights[2], weights[3]}),
                  (std::array<int, 4>{255, 0, 0, 0}));
      }
    }
  }
}

TEST_F(Warp, FadeDecidesHowMuchOfThePreviousFrameStays) {
  struct Case {
    int32_t fade;
    uint8_t inner;
  };
  // The result is 255 * 255 * fade >> 20. A fade of 4096 gives 254, so even the highest of these
  // loses a step through the 255 weight; 4000 gives 248.
  for (const Case& k : {Case{4096, 254}, Case{4000, 248}, Case{0, 0}}) {
    SelectEffect(0);
    FillCurrent(255);
    c().fadeFactor = k.fade;
    uint8_t* before = c().currentFrame;
    const bool flag = c().frameFlag;
    w().Warp(c());
    EXPECT_NE(c().currentFrame, before);
    EXPECT_NE(c().frameFlag, flag);
    EXPECT_EQ(c().PixelAt(c().currentFrame, 3, 2)[0], k.inner) << k.fade;
    EXPECT_EQ(c().PixelAt(c().currentFrame, 3, 2)[2], k.inner) << k.fade;
    // Outside pixels are darkened in place, whatever the fade.
    EXPECT_EQ(c().PixelAt(c().currentFrame, 7, 2)[1], 255 * 235 >> 8) << k.fade;
  }
}

// Every pixel against the formula, for fields with fractions in every direction and for fades
// from below zero to the top of the 16-bit range (where the products leave 31 bits).
TEST_F(Warp, EveryPixelFollowsTheBilinearFormulaWhateverTheFade) {
  renderer.Setup(0, 0, 0, 40, 30, 40, 30);
  uint32_t seed = 7;
  // A fixed seed makes the sequence the same on each run, so a failing pixel can be reproduced.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int32_t fade : {-300, 0, 1, 3985, 4096, 4200, 20000, 32767, 40000, 70000}) {
    for (size_t p = 0; p < c().xVectors.size(); ++p) {
      // Vectors from -2048 to 2047 send pixels in all directions, some of them off the area, so
      // both branches below are used.
      c().xVectors[p] = static_cast<int32_t>(next() % 4096) - 2048;
      c().yVectors[p] = static_cast<int32_t>(next() % 4096) - 2048;
    }
    c().zoom = 1.7;
    w().BuildWarpMap(c());
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        for (int ch = 0; ch < 4; ++ch) c().PixelAt(c().currentFrame, x, y)[ch] = uint8_t(next());
    // Copied before the call, since Warp makes another image the current one.
    const std::vector<uint8_t> previous(c().currentFrame, c().currentFrame + 40 * 30 * 4);
    c().fadeFactor = fade;
    w().Warp(c());
    // The fade counts as a signed 16-bit number: 70000 becomes 4464, while 40000 becomes -25536
    // and turns inner pixels black.
    const int64_t a = static_cast<int16_t>(fade);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const size_t p = static_cast<size_t>(y) * 40 + x;
        const uint8_t* out = c().PixelAt(c().currentFrame, x, y);
        const int32_t index = c().indexMap[p];
        for (int ch = 0; ch < 3; ++ch) {
          // Starts with the value for pixels without a source, 235/256 of the old one; a valid
          // index replaces it.
          int64_t expected = previous[4 * p + ch] * 235 >> 8;
          if (index >= 0) {
            const uint8_t* w8 = &c().weightingMap[4 * p];
            const auto at = [&](int dx, int dy) { return previous[4 * (index + dx + 40 * dy) + ch]; };
            const int64_t sum =
                (at(0, 0) * w8[0] + at(1, 0) * w8[1] + at(0, 1) * w8[2] + at(1, 1) * w8[3]) * a;
            // 0x0FFFFFFF >> 20 is 255, so larger sums are held at 255 and negative ones at 0
            // instead of wrapping in the byte.
            expected = sum > 0x0FFFFFFF ? 255 : sum < 0 ? 0 : sum >> 20;
          }
          ASSERT_EQ(out[ch], expected) << "fade " << fade << " at " << x << "," << y << " channel " << ch;
        }
      }
    }
  }
}

TEST_F(Warp, FractionsBecomeBilinearWeights) {
  SelectEffect(0);
  c().xVectors[At(2, 2)] = 256;  // 192 x 256 = 0.75 pixel to the right
  w().BuildWarpMap(c());
  const uint8_t* weights = &c().weightingMap[4 * At(2, 2)];
  EXPECT_EQ(c().indexMap[At(2, 2)], 2 + 8 * 2);
  // 0.75 pixel to the right splits 256 into 64 for the pixel itself and 192 for its right
  // neighbour; the lower row gets nothing.
  EXPECT_EQ((std::array<int, 4>{weights[0], weights[1], weights[2], weights[3]}),
            (std::array<int, 4>{64, 192, 0, 0}));
}

TEST_F(Warp, ZoomZeroIsAPureFadeAndANegativeZoomReversesTheField) {
  SelectEffect(1);  // zoom towards the centre (4, 3)
  c().zoom = 0.0;
  w().BuildWarpMap(c());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(c().indexMap[At(x, y)], x + 8 * y);

  renderer.Setup(0, 0, 0, 64, 48, 64, 48);
  auto sourceX = [&](double zoom) {
    c().zoom = zoom;
    w().BuildWarpMap(c());
    // The remainder by the width is the source column. At (10, 24) the offset from the centre is
    // -22, giving a vector of (3900 * -22 >> 4) + 5632 = 269: positive, so a positive zoom reads
    // further right.
    return c().indexMap[10 + 64 * 24] % 64;  // a pixel on the centre row, left of the centre
  };
  EXPECT_GT(sourceX(4.0), 10);  // taken from nearer the centre
  EXPECT_LT(sourceX(-4.0), 10);
}

TEST_F(Warp, EffectNumbersSetCentreAndScalesUnlessTheCentreIsKept) {
  struct Case {
    int effect, centreX, centreY, scaleX, scaleY;
  };
  // Centres are in 1/4096 of the side: 2048 is the middle, 3072 three quarters across, 4095 the
  // far edge.
  const Case cases[] = {{1, 2048, 2048, 3900, 3900}, {2, 2048, 2048, 3800, 3950},
                        {4, 2048, 2048, 3300, 3900}, {5, 2048, 4095, 2000, 2000},
                        {7, 3072, 0, 4200, 4200},    {8, 1024, 2048, 2000, 2000}};
  for (const Case& k : cases) {
    // 7 is none of the expected centres, so it shows whether the selection wrote to them.
    c().fieldCentreX = c().fieldCentreY = 7;
    w().fieldRebuildRequest = 0;
    SelectEffect(k.effect);
    EXPECT_EQ(c().fieldCentreX, k.centreX) << k.effect;
    EXPECT_EQ(c().fieldCentreY, k.centreY) << k.effect;
    EXPECT_EQ(c().fieldScaleX, k.scaleX) << k.effect;
    EXPECT_EQ(c().fieldScaleY, k.scaleY) << k.effect;
    c().fieldCentreX = c().fieldCentreY = 7;
    // With request 2 a field is rebuilt around the present centre, so the 7 must survive.
    w().fieldRebuildRequest = 2;
    SelectEffect(k.effect);
    EXPECT_EQ(c().fieldCentreX, 7) << k.effect;
  }
  // Effect 9 sets only the vertical centre; 0 and 3 leave the scales.
  c().fieldCentreX = 100;
  c().fieldScaleX = 1234;
  w().fieldRebuildRequest = 0;
  SelectEffect(9);
  EXPECT_EQ(c().fieldCentreX, 100);
  EXPECT_EQ(c().fieldCentreY, 2048);
  // Marked again, so that the check of effect 3 does not depend on what effect 9 did to the scale.
  c().fieldScaleX = 1234;
  SelectEffect(3);
  EXPECT_EQ(c().fieldScaleX, 1234);
}

TEST_F(Warp, FieldsFollowTheirFormulas) {
  renderer.Setup(0, 0, 0, 64, 48, 64, 48);  // centre (32, 24)
  const size_t p = static_cast<size_t>(19) * 64 + 42;  // dx = 10, dy = -5
  SelectEffect(1);
  // 2437 - 2560 = -123: right of the centre the vector points left, back towards it.
  EXPECT_EQ(c().xVectors[p], (3900 * 10 >> 4) - 2560);
  EXPECT_EQ(c().yVectors[p], (3900 * -5 >> 4) + 1280);
  SelectEffect(2);  // sin -12, cos 255 in 1/256
  // The offset is rotated first: 2550 - 60 = 2490, scaled to 2310, and 2310 - 2560 = -250.
  EXPECT_EQ(c().xVectors[p], ((255 * 10 - -12 * -5) * 3800 >> 12) - 2560);
  SelectEffect(3);
  EXPECT_EQ(c().xVectors[p], static_cast<int32_t>(512 * 5 / std::sqrt(125.0)));
  // The distance is zero here and the formula would divide by it, so the centre needs a value of
  // its own.
  EXPECT_EQ(c().xVectors[static_cast<size_t>(24) * 64 + 32], 0);  // the centre itself
  SelectEffect(9);
  EXPECT_EQ(c().xVectors[p], static_cast<int32_t>(std::sin(3.141592653589793 * 42 / 64) * 4000));
}

TEST_F(Warp, ASwirlTurnsOneWayOrTheOtherByTheRandomBit) {
  // Effect 0 leaves all vectors at zero, so what is read afterwards is the swirl alone.
  SelectEffect(0);
  w().AddSwirl(c(), 16384);  // bit 1
  EXPECT_EQ(c().yVectors[At(6, 3)], -512);  // right of the centre (4, 3)
  EXPECT_EQ(c().xVectors[At(4, 5)], 512);   // below it
  EXPECT_EQ(c().xVectors[At(4, 3)], 0);
  // 16383 and 16384 lie on either side of the switch. Swirls add to the field, so the opposite
  // turn cancels the first.
  w().AddSwirl(c(), 16383);  // bit 0 undoes it
  EXPECT_EQ(c().yVectors[At(6, 3)], 0);
}

TEST_F(Warp, AnAreaLargerThanItsBitmapIsRefusedAndFramesAreSkipped) {
  // The area is still 8 wide, so it no longer fits the bitmap and Create must return 1.
  c().bitmapWidth = 4;
  EXPECT_EQ(w().Create(c()), 1);
  EXPECT_EQ(w().errorText, "Effektausschnitt zu groß für die gewünschte Bitmap!!");
  w().Destroy(c());
  EXPECT_FALSE(WarpReady(c()));
  w().Warp(c());  // nothing to read or write: no crash
  w().BuildWarpMap(c());
  ClearFrame(c());
}

TEST_F(Warp, RecreatingTheImagesForgetsThePicture) {
  w().currentPictureName = "a.bmp";
  w().pictureLoaded = true;
  EXPECT_EQ(w().Create(c()), 0);
  EXPECT_TRUE(w().currentPictureName.empty());
  EXPECT_FALSE(w().pictureLoaded);
  EXPECT_TRUE(c().frameFlag);
  EXPECT_EQ(c().currentFrame, c().images[0].data());
}

TEST_F(Warp, ClearFrameBlanksOnlyTheCurrentImage) {
  FillCurrent(200);
  // A different value in the other image shows that clearing stops at the current one.
  std::fill(c().otherFrame, c().otherFrame + 8 * 6 * 4, uint8_t{9});
  ClearFrame(c());
  EXPECT_EQ(c().PixelAt(c().currentFrame, 5, 5)[0], 0);
  EXPECT_EQ(c().PixelAt(c().otherFrame, 5, 5)[0], 9);
}

}  // namespace
}  // namespace visualiser
