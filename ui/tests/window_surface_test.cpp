/*
 * Tests the surface that a window draws through: text colour and coverage, region shapes, and the
 * back buffer with its presentation. Region points pass from file bytes through stretching to a
 * rasterised mask, which ApplyRegion hands to the window. Drawing goes to the back buffer, and
 * Flush copies a part of it to the window. A recording presenter stands in for the window and
 * keeps the shapes, presented pixels and pending repaints for the checks; the last test leaves it
 * out.
 */
#include "ui/window_surface.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/fakes/recording_presenter.h"
#include "ui/tests/test_images.h"

namespace ui {
namespace {

using test::Bgr;
using test::Marker;
using test::PixelAt;

// A point takes 8 bytes, x in the first four and y in the next four. The cast keeps the bit
// pattern of negative values such as -3.
std::string PointBytes(const std::vector<RegionPoint>& points) {
  std::string bytes(points.size() * 8, '\0');
  for (size_t k = 0; k < points.size(); ++k) {
    test::Put32(bytes, 8 * k, static_cast<uint32_t>(points[k].x));
    test::Put32(bytes, 8 * k + 4, static_cast<uint32_t>(points[k].y));
  }
  return bytes;
}

TEST(WindowSurface, CoverageCurveRisesFromZeroTo255) {
  WindowSurface surface;
  const CoverageCurve& curve = surface.Curve();
  const std::pair<int, int> quoted[] = {{0, 0}, {64, 76}, {128, 160}, {192, 216}, {255, 255}};
  for (auto [i, v] : quoted) EXPECT_EQ(curve[i], v) << i;
  // Neighbours may be equal but must not fall, so greater coverage never gives a weaker result.
  for (int i = 1; i < 256; ++i) EXPECT_GE(curve[i], curve[i - 1]) << i;
}

TEST(WindowSurface, TextColourTakesRedFromTheLowByte) {
  WindowSurface surface;
  // Split from the low end: 0x00 is red, 0x80 is green 128 and 0xFF is blue 255.
  surface.SetTextColor(0x00FF8000);
  EXPECT_EQ(surface.GetTextColour(), (TextColour{0, 128, 255}));
}

TEST(WindowSurface, RegionFilesHoldWholePointPairsOnly) {
  test::TempDir dir;
  const struct {
    const char* name;
    std::string bytes;
    std::vector<RegionPoint> points;
  } cases[] = {
      {"20 bytes", PointBytes({{1, 2}, {-3, 400000}}) + "abcd", {{1, 2}, {-3, 400000}}},
      {"empty", "", {}},
      {"7 bytes", "1234567", {}},
  };
  for (const auto& c : cases) {
    WindowSurface surface;
    const std::string path = dir.File("shape.rgn");
    test::WriteBytes(path, c.bytes);
    EXPECT_TRUE(surface.LoadRegion(path)) << c.name;
    EXPECT_EQ(surface.RegionPoints(), c.points) << c.name;
  }
  WindowSurface surface;
  test::WriteBytes(dir.File("a.rgn"), PointBytes({{0, 0}, {5, 0}, {5, 5}}));
  ASSERT_TRUE(surface.LoadRegion(dir.File("a.rgn")));
  EXPECT_FALSE(surface.LoadRegion(dir.File("missing.rgn")));
  EXPECT_EQ(surface.RegionPoints().size(), 3u);  // a missing file changes nothing
}

TEST(WindowSurface, StretchMovesOnlyPointsBeyondTheHalves) {
  std::vector<RegionPoint> points{{0, 0}, {100, 0}, {100, 50}, {50, 50}, {0, 50}, {50, 25}};
  // The largest coordinates are 100 and 50, so the halves are 50 and 25. A value beyond its half
  // grows by 20 or 10, each axis by itself; one exactly on the half stays, as in 50,25.
  StretchRegionPoints(points, 20, 10);
  const std::vector<RegionPoint> expected{{0, 0}, {120, 0}, {120, 60}, {50, 60}, {0, 60}, {50, 25}};
  EXPECT_EQ(points, expected);
  std::vector<RegionPoint> none;
  StretchRegionPoints(none, 20, 10);
  EXPECT_TRUE(none.empty());
  // Points read from a file may lie at the edge of the 32-bit range: they stop there.
  std::vector<RegionPoint> far{{0, 0}, {INT32_MAX - 5, INT32_MIN}, {INT32_MAX, 100}};
  // INT32_MAX - 5 plus 20 would overflow and stops at INT32_MAX. INT32_MIN is not beyond the half,
  // so the -10 does not touch it, while 100 becomes 90.
  StretchRegionPoints(far, 20, -10);
  const std::vector<RegionPoint> clamped{{0, 0}, {INT32_MAX, INT32_MIN}, {INT32_MAX, 90}};
  EXPECT_EQ(far, clamped);
}

int CountInside(const RegionMask& mask) {
  int n = 0;
  // The sum is a pixel count because inside holds 1 for a covered pixel and 0 for the others.
  for (uint8_t v : mask.inside) n += v;
  return n;
}

TEST(Region, RectangleCoversExactlyItsPixels) {
  // The right and bottom edges are exclusive: column 99 and row 49 are in, column 100 and row 50
  // are out, which makes exactly 5000 pixels.
  const RegionMask mask = RasterisePolygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, 120, 60);
  EXPECT_EQ(CountInside(mask), 100 * 50);
  EXPECT_TRUE(mask.At(0, 0));
  EXPECT_TRUE(mask.At(99, 49));
  EXPECT_FALSE(mask.At(100, 10));
  EXPECT_FALSE(mask.At(10, 50));
}

TEST(Region, WindingRuleFillsTheCentreOfAStar) {
  // A pentagram: its centre is circled twice, so the winding rule fills it (even-odd would not).
  std::vector<RegionPoint> star;
  for (int k = 0; k < 5; ++k) {
    // Steps of 144 degrees join every second corner of a pentagon, so the outline crosses itself.
    // With y growing downwards, -90 degrees puts the first point at the top, at 50,5.
    const double angle = (-90.0 + 144.0 * k) * M_PI / 180.0;
    star.push_back({static_cast<int32_t>(std::lround(50 + 45 * std::cos(angle))),
                    static_cast<int32_t>(std::lround(50 + 45 * std::sin(angle)))});
  }
  const RegionMask mask = RasterisePolygon(star, 100, 100);
  EXPECT_TRUE(mask.At(50, 50));
  EXPECT_TRUE(mask.At(50, 10));   // a point of the star
  EXPECT_FALSE(mask.At(5, 5));
  EXPECT_FALSE(mask.At(50, 95));  // between the two lower points
}

TEST(Region, TooFewPointsOrOutsideTheMaskFillNothingOutOfBounds) {
  EXPECT_EQ(CountInside(RasterisePolygon({{0, 0}, {10, 10}}, 20, 20)), 0);
  // The square reaches past the mask on all sides, so the fill has to be cut to it: 8 x 4 = 32
  // pixels.
  const RegionMask big = RasterisePolygon({{-50, -50}, {500, -50}, {500, 500}, {-50, 500}}, 8, 4);
  EXPECT_EQ(CountInside(big), 32);
}

// Gives each test a fresh surface with a 40 x 30 back buffer, tied to a presenter that records
// what it is sent.
class SurfaceWithWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_.SetWindow(&window_);
    surface_.CreateBackBuffer(40, 30);
  }
  WindowSurface surface_;
  RecordingPresenter window_;
};

TEST_F(SurfaceWithWindow, ApplyRegionShapesTheWindowAtItsSize) {
  test::TempDir dir;
  test::WriteBytes(dir.File("none.rgn"), "");
  test::WriteBytes(dir.File("two.rgn"), PointBytes({{0, 0}, {10, 10}}));
  test::WriteBytes(dir.File("box.rgn"), PointBytes({{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
  for (const char* name : {"none.rgn", "two.rgn"}) {
    ASSERT_TRUE(surface_.LoadRegion(dir.File(name)));
    surface_.ApplyRegion();
    EXPECT_TRUE(window_.shapes.empty()) << name;  // no polygon: the region stays as it was
  }
  ASSERT_TRUE(surface_.LoadRegion(dir.File("box.rgn")));
  surface_.ApplyRegion();
  ASSERT_EQ(window_.shapes.size(), 1u);
  EXPECT_EQ(window_.shapes[0].width, 40);
  EXPECT_EQ(window_.shapes[0].height, 30);
  EXPECT_EQ(CountInside(window_.shapes[0]), 200);
  surface_.StretchRegion(10, 5);
  surface_.ApplyRegion();
  // StretchRegion alters the points held by the surface, and a second ApplyRegion sends them. The
  // box's halves are 10 and 5, so its far edges move from 20,10 to 30,15.
  EXPECT_EQ(CountInside(window_.shapes[1]), 30 * 15);
}

TEST_F(SurfaceWithWindow, FlushPresentsAndLeavesNoRepaintThere) {
  test::Paint(surface_.BackBuffer(), 40, 30, Marker);
  surface_.InvalidateArea(0, 0, 20, 20);
  surface_.Flush(5, 6, 3, 2);
  ASSERT_EQ(window_.presented.size(), 1u);
  EXPECT_EQ(window_.presented[0].area, (Rect{5, 6, 3, 2}));
  // The presented pixels start at the flushed area's own corner, so the first is the buffer's 5,6
  // and not its 0,0.
  const Bgr first{window_.presented[0].pixels[0], window_.presented[0].pixels[1],
                  window_.presented[0].pixels[2]};
  EXPECT_EQ(first, Marker(5, 6));
  EXPECT_FALSE(window_.RepaintPending({5, 6, 3, 2}));
  EXPECT_TRUE(window_.RepaintPending({0, 0, 5, 5}));  // the rest is still queued
  surface_.Flush(0, 0, 20, 20);
  EXPECT_TRUE(window_.pending.empty());
  surface_.InvalidateAll();
  // 39,29 is the last pixel of the buffer, so the whole surface has to be queued again.
  EXPECT_TRUE(window_.RepaintPending({39, 29, 1, 1}));
}

TEST_F(SurfaceWithWindow, DrawBitmapClipsToTheBackBuffer) {
  BitmapImage picture;
  test::Paint(picture, 10, 10, Marker);
  // A cleared buffer reads as Bgr{}, which is how the checks below recognise pixels that were not
  // drawn.
  surface_.BackBuffer().Clear();
  surface_.DrawBitmap(picture, 35, 25);
  // The picture begins at 35,25, so the corner pixel shows its 4,4; the part beyond is cut off.
  EXPECT_EQ(PixelAt(surface_.BackBuffer(), 39, 29), Marker(4, 4));
  surface_.DrawBitmap(picture, -1, 0);  // starts left of the buffer: nothing
  EXPECT_EQ(PixelAt(surface_.BackBuffer(), 0, 0), (Bgr{}));
  // Limits the copy to 3 x 2 pixels: 2,1 is the last one drawn, and its neighbours to the right
  // and below stay empty.
  surface_.DrawBitmapRect(picture, 0, 0, 3, 2);
  EXPECT_EQ(PixelAt(surface_.BackBuffer(), 2, 1), Marker(2, 1));
  EXPECT_EQ(PixelAt(surface_.BackBuffer(), 3, 1), (Bgr{}));
  EXPECT_EQ(PixelAt(surface_.BackBuffer(), 2, 2), (Bgr{}));
}

TEST(WindowSurface, WithoutAWindowNothingIsSentAnywhere) {
  WindowSurface surface;
  surface.CreateBackBuffer(4, 4);
  surface.InvalidateAll();
  surface.Flush(0, 0, 4, 4);
  surface.ApplyRegion();
  BitmapImage over;
  test::Fill(over, 2, 2, {255, 255, 255});
  // Without a window this context must swallow the drawing. White at half strength would show if
  // it fell through to the back buffer.
  DrawingContext window = surface.WindowContext();
  DrawBitmapBlended(window, over, over, 0, 0, 128);
  EXPECT_EQ(PixelAt(surface.BackBuffer(), 0, 0), (Bgr{}));  // the back buffer is not touched
}

}  // namespace
}  // namespace ui
