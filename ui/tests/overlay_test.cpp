#include "ui/overlay.h"

#include <gtest/gtest.h>

#include "ui/highlight_bar.h"
#include "ui/tests/test_images.h"
#include "ui/window_surface.h"

namespace ui {
namespace {

using test::Bgr;
using test::Marker;
using test::PixelAt;

bool SamePixels(const BitmapImage& a, const BitmapImage& b) {
  return a.ByteSize() == b.ByteSize() && std::equal(a.Pixels(), a.Pixels() + a.ByteSize(), b.Pixels());
}

TEST(Overlay, MovingAndHidingPutsTheTargetBack) {
  BitmapImage target, before, picture;
  test::Paint(target, 60, 60, Marker);
  test::Paint(before, 60, 60, Marker);
  test::Fill(picture, 8, 8, {200, 200, 200});
  Overlay overlay;
  overlay.Attach(target, picture);
  overlay.Show(10, 10);
  EXPECT_TRUE(SamePixels(target, before));  // showing draws nothing
  overlay.MoveTo(10, 30, 255);
  EXPECT_EQ(PixelAt(target, 12, 33), (Bgr{199, 199, 199}));  // (255*200 + d) >> 8
  EXPECT_EQ(overlay.GetRect(), (Rect{10, 30, 8, 8}));
  overlay.MoveTo(55, 55, 255);  // runs over the edge: cut, and put back cut
  overlay.Hide();
  EXPECT_TRUE(SamePixels(target, before));
}

TEST(Overlay, RestoreAndSaveBackground) {
  BitmapImage target, picture;
  test::Fill(target, 20, 20, {10, 10, 10});
  test::Fill(picture, 4, 4, {250, 250, 250});
  Overlay overlay;
  overlay.Attach(target, picture);
  overlay.Show(0, 0);
  overlay.MoveTo(2, 2, 128);
  overlay.RestoreBackground();
  EXPECT_EQ(PixelAt(target, 3, 3), (Bgr{10, 10, 10}));
  // The caller redraws under the picture and saves again; a later move puts the new look back.
  test::SetPixel(target, 3, 3, {77, 77, 77});
  overlay.SaveBackground();
  overlay.MoveTo(10, 10, 128);
  EXPECT_EQ(PixelAt(target, 3, 3), (Bgr{77, 77, 77}));
}

TEST(Overlay, AMaskReplacesTheAlphaUntilHide) {
  BitmapImage target, picture, mask;
  test::Fill(target, 20, 20, {0, 0, 0});
  test::Fill(picture, 4, 4, {255, 255, 255});
  test::Fill(mask, 4, 4, {255, 0, 0});
  Overlay overlay;
  overlay.Attach(target, picture);
  overlay.SetMask(&mask);
  overlay.Show(1, 1);
  overlay.MoveTo(1, 1, 128);  // alpha unused: blue through the mask only
  EXPECT_EQ(PixelAt(target, 2, 2), (Bgr{254, 0, 0}));
  overlay.Hide();
  EXPECT_EQ(PixelAt(target, 2, 2), (Bgr{0, 0, 0}));
  overlay.Show(1, 1);
  overlay.MoveTo(1, 1, 128);  // mask gone: constant alpha
  EXPECT_EQ(PixelAt(target, 2, 2), (Bgr{127, 127, 127}));
}

TEST(Overlay, MoveWithoutShowOnlyDraws) {
  BitmapImage target, picture;
  test::Fill(target, 10, 10, {0, 0, 0});
  test::Fill(picture, 2, 2, {255, 255, 255});
  Overlay overlay;
  overlay.Attach(target, picture);
  overlay.MoveTo(1, 1, 255);
  overlay.MoveTo(5, 5, 255);
  EXPECT_EQ(PixelAt(target, 1, 1), (Bgr{254, 254, 254}));  // nothing saved, nothing restored
  EXPECT_EQ(PixelAt(target, 5, 5), (Bgr{254, 254, 254}));
}

class HighlightBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_.CreateBackBuffer(100, 120);
    surface_.BackBuffer().Clear();
  }
  Bgr At(int x, int y) { return PixelAt(surface_.BackBuffer(), x, y); }
  WindowSurface surface_;
  HighlightBar bar_;
};

TEST_F(HighlightBarTest, SnapsToTheRowUnderThePointer) {
  // Row height 17, offset 0, grey 255, alpha 40: y = 40 lies in the row from 34; the bar from 36.
  bar_.Track(surface_, 0, 40, 50, 17, 0, 119, 0, 255, 40);
  EXPECT_EQ(bar_.GetRect(), (Rect{0, 36, 50, 17}));
  EXPECT_EQ(At(10, 36), (Bgr{39, 39, 39}));  // 255 * 40 >> 8
  EXPECT_EQ(At(10, 52), (Bgr{39, 39, 39}));
  EXPECT_EQ(At(10, 35), (Bgr{}));
  EXPECT_EQ(At(10, 53), (Bgr{}));
  EXPECT_EQ(At(50, 40), (Bgr{}));
  bar_.Track(surface_, 0, 75, 50, 17, 0, 119, 0, 255, 40);
  EXPECT_EQ(bar_.GetRect().y, 70);
  EXPECT_EQ(At(10, 40), (Bgr{}));  // the old row is put back
}

TEST_F(HighlightBarTest, SnapsToTheRowsOfAListWhereverItStands) {
  // A list at y 8 draws rows of 17 from 9: the pointer at 40 is in the row 26 .. 42, and the
  // bar (origin 7, the list's top - 1) covers it from 26; without an origin it would start at
  // 36, half over the next row.
  struct Case {
    int y, origin, top;
  };
  for (const Case& c : {Case{40, 7, 26}, Case{43, 7, 43}, Case{40, 0, 36}}) {
    bar_.Track(surface_, 0, c.y, 50, 17, 8, 119, 0, 255, 40, c.origin);
    EXPECT_EQ(bar_.GetRect().y, c.top) << c.y << " from " << c.origin;
  }
}

TEST_F(HighlightBarTest, StaysOutsideTheBandAndHidesOnce) {
  // Row height 15, offset 5, band 10 + 5 .. 100 - 5.
  bar_.Track(surface_, 2, 30, 40, 15, 10, 100, 5, 255, 30);
  const Rect shown = bar_.GetRect();
  EXPECT_EQ(shown.y, 17);  // v = 25: 25 - 25 mod 15 + 2
  bar_.Track(surface_, 2, 14, 40, 15, 10, 100, 5, 255, 30);   // top + offset - 1
  bar_.Track(surface_, 2, 96, 40, 15, 10, 100, 5, 255, 30);   // bottom - offset + 1
  EXPECT_EQ(bar_.GetRect(), shown);
  EXPECT_TRUE(bar_.Hide());
  EXPECT_FALSE(bar_.Hide());
  EXPECT_EQ(At(10, 35), (Bgr{}));
  // Shown anew with the size and grey it is given.
  bar_.Track(surface_, 0, 40, 20, 10, 0, 119, 0, 100, 128);
  EXPECT_EQ(bar_.GetRect(), (Rect{0, 42, 20, 10}));
  EXPECT_EQ(At(5, 42), (Bgr{50, 50, 50}));
}

}  // namespace
}  // namespace ui
