/*
 * Checks the pixel operations of BitmapImage and the free drawing functions on small images held
 * in memory. Sources are mostly painted with Marker, whose colour tells which source pixel was
 * copied, or filled with one colour where the arithmetic matters. The expected values are worked
 * out by hand, including the rounding down of the blends. Pixels outside the drawn area are
 * compared too, so a write in the wrong place fails the test.
 */
#include "ui/bitmap_image.h"

#include <gtest/gtest.h>

#include "ui/fakes/recording_presenter.h"
#include "ui/tests/test_images.h"

namespace ui {
namespace {

using test::Bgr;
using test::Marker;
using test::PixelAt;

// Five pixels take 15 bytes, padded to 16, and two rows make 32. Four pixels need no padding, and
// a width of 0 gives no bytes at all.
TEST(BitmapImage, RowsArePaddedToFourBytes) {
  struct Case {
    int width, height, stride, bytes;
  } cases[] = {{5, 2, 16, 32}, {1, 1, 4, 4}, {4, 3, 12, 36}, {2, 1, 8, 8}, {0, 5, 0, 0}};
  for (const auto& c : cases) {
    BitmapImage image;
    image.Allocate(c.width, c.height);
    EXPECT_EQ(image.Stride(), c.stride) << c.width;
    EXPECT_EQ(image.ByteSize(), c.bytes) << c.width << "x" << c.height;
  }
}

TEST(BitmapImage, MakingAndFreeingStates) {
  BitmapImage image;
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.DeviceContext(), nullptr);
  // CreateDib gives the image a drawing context that points back to it; the later Allocate on the
  // same image must take that context away.
  image.CreateDib(3, -2);  // height taken as its magnitude
  EXPECT_EQ(image.Height(), 2);
  ASSERT_NE(image.DeviceContext(), nullptr);
  EXPECT_EQ(image.DeviceContext()->Image(), &image);
  EXPECT_EQ(PixelAt(image, 2, 1), Bgr{});  // new pixels are black
  image.Allocate(4, 4);
  EXPECT_EQ(image.DeviceContext(), nullptr);
  EXPECT_TRUE(image.OwnsPixels());
  image.Free();
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.ByteSize(), 0);
}

TEST(BitmapImage, TileRepeatsThePatternFromTheTopOrTheBottom) {
  BitmapImage pattern;
  test::Paint(pattern, 2, 2, Marker);
  struct Case {
    bool reversed;
    // Three image rows and a two-row pattern: from the top the order is 0, 1, 0. From the bottom,
    // pattern row 1 lands in the last image row, which gives 1, 0, 1.
    int pattern_row_of[3];  // which pattern row lands in image rows 0, 1, 2
  } cases[] = {{false, {0, 1, 0}}, {true, {1, 0, 1}}};
  for (const auto& c : cases) {
    BitmapImage image;
    image.Allocate(4, 2);
    image.SetReversedTiling(c.reversed);
    // The first two arguments are added to the present size, 4 + 1 by 2 + 1, and the pattern then
    // covers the whole enlarged image.
    image.Tile(1, 1, pattern);  // grows to 5 x 3
    ASSERT_EQ(image.Width(), 5);
    ASSERT_EQ(image.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(PixelAt(image, x, y), Marker(x % 2, c.pattern_row_of[y]))
            << "reversed " << c.reversed << " at " << x << "," << y;
  }
}

TEST(BitmapImage, TileKeepsTheKindOfImageAndFillFromUsesItsOwnSize) {
  BitmapImage pattern, image;
  test::Paint(pattern, 3, 2, Marker);
  image.CreateDib(3, 2);
  // Growing by nothing must keep the drawing context, as the image came from CreateDib.
  image.Tile(0, 0, pattern);  // same size: a whole copy
  EXPECT_NE(image.DeviceContext(), nullptr);
  EXPECT_EQ(PixelAt(image, 2, 1), Marker(2, 1));

  image.Allocate(7, 5);
  image.FillFrom(pattern);
  EXPECT_EQ(image.Width(), 7);
  // The pattern is 3 x 2, so pixel (6, 4) shows pattern pixel (6 % 3, 4 % 2) = (0, 0).
  EXPECT_EQ(PixelAt(image, 6, 4), Marker(0, 0));
  BitmapImage none;
  image.FillFrom(none);  // no pattern: black
  EXPECT_EQ(PixelAt(image, 6, 4), Bgr{});
}

// Where each source pixel lands after a copy: the image starts grey, copies leave markers.
struct CopyCase {
  const char* name;
  std::function<void(BitmapImage& target, const BitmapImage& source)> copy;
  // A width or height of 0 means that nothing may be drawn, and the whole target has to stay grey.
  int left, top, width, height;  // the target rectangle that must hold source pixels
  int sx, sy;                    // the source pixel at its top-left
};

TEST(BitmapImage, CopiesClipAtTheEdges) {
  const Bgr grey{9, 9, 9};
  // Paste and CopyRect cut at the right and bottom but draw nothing when the corner lies outside;
  // BlitClipped also cuts at the left and top, so at (-3, -2) it draws 7 x 8 pixels from source
  // (3, 2). A size of -1 runs to the nearer edge: from source column 3 of 10 that is 7 columns,
  // and from target row 12 of 20 it is 8 rows.
  const CopyCase cases[] = {
      {"paste inside", [](auto& t, auto& s) { t.Paste(s, 2, 3); }, 2, 3, 10, 10, 0, 0},
      {"paste at right edge cuts", [](auto& t, auto& s) { t.Paste(s, 95, 0); }, 95, 0, 5, 10, 0, 0},
      {"paste at x=-1 draws nothing", [](auto& t, auto& s) { t.Paste(s, -1, 0); }, 0, 0, 0, 0, 0, 0},
      {"paste at x=width draws nothing", [](auto& t, auto& s) { t.Paste(s, 100, 0); }, 0, 0, 0, 0, 0, 0},
      {"paste below draws nothing", [](auto& t, auto& s) { t.Paste(s, 0, 20); }, 0, 0, 0, 0, 0, 0},
      {"copyrect part", [](auto& t, auto& s) { t.CopyRect(s, 5, 1, 3, 2, 4, 6); }, 5, 1, 3, 2, 4, 6},
      {"copyrect width -1 to the nearer edge", [](auto& t, auto& s) { t.CopyRect(s, 1, 0, -1, 2, 3, 0); },
       1, 0, 7, 2, 3, 0},
      {"copyrect height -1", [](auto& t, auto& s) { t.CopyRect(s, 0, 12, 2, -1, 0, 0); }, 0, 12, 2, 8, 0, 0},
      {"copyrect source corner outside", [](auto& t, auto& s) { t.CopyRect(s, 0, 0, 5, 5, 10, 0); },
       0, 0, 0, 0, 0, 0},
      {"copyrect target corner outside", [](auto& t, auto& s) { t.CopyRect(s, 0, -1, 5, 5, 0, 0); },
       0, 0, 0, 0, 0, 0},
      {"copyoverlap", [](auto& t, auto& s) { t.CopyOverlap(s); }, 0, 0, 10, 10, 0, 0},
      {"blit clips the left edge", [](auto& t, auto& s) { BlitClipped(t, s, 0, 0, 10, 10, -3, -2); },
       0, 0, 7, 8, 3, 2},
  };
  BitmapImage source;
  test::Paint(source, 10, 10, Marker);
  for (const auto& c : cases) {
    BitmapImage target;
    test::Fill(target, 100, 20, grey);
    c.copy(target, source);
    // Compares the whole target and not just the copied part, so a stray write next to it is
    // caught.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 100; ++x) {
        const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
        const Bgr expected = inside ? Marker(c.sx + x - c.left, c.sy + y - c.top) : grey;
        ASSERT_EQ(PixelAt(target, x, y), expected) << c.name << " at " << x << "," << y;
      }
  }
}

// The result is (a * s + (256 - a) * d) >> 8 with a the low byte of alpha. So 256 counts as 0 and
// leaves the target alone, 384 counts as 128, and even 255 does not quite reach the source colour.
TEST(BitmapImage, BlendAlphaWeighsByTheLowByte) {
  struct Case {
    int alpha;
    uint8_t d, s, expected;
  } cases[] = {
      {0, 50, 255, 50},     {256, 50, 255, 50}, {128, 0, 255, 127},
      {255, 10, 200, 199},  // (255*200 + 10) >> 8
      {384, 0, 255, 127},   // only the low byte counts
      {64, 200, 0, 150},
  };
  for (const auto& c : cases) {
    BitmapImage target, source;
    test::Fill(target, 3, 2, {c.d, c.d, c.d});
    test::Fill(source, 3, 2, {c.s, c.s, c.s});
    target.BlendAlpha(source, c.alpha, 0, 0);
    EXPECT_EQ(PixelAt(target, 2, 1), (Bgr{c.expected, c.expected, c.expected})) << "alpha " << c.alpha;
  }
}

TEST(BitmapImage, BlendMaskedWeighsEveryChannelByItsMaskByte) {
  BitmapImage target, source, mask;
  test::Fill(target, 4, 4, {100, 100, 100});
  test::Fill(source, 4, 4, {200, 200, 200});
  test::Fill(mask, 2, 3, {0, 255, 128});  // smaller than the source: limits the area
  // Drawn at x = 1 with a 2 x 3 mask, this changes columns 1 and 2 in rows 0 to 2; (2, 2) below is
  // the last pixel covered.
  target.BlendMasked(source, mask, 1, 0);
  // blue: mask 0 -> unchanged; green: 255 -> (100 + 255*200) >> 8; red: 128 -> 150.
  EXPECT_EQ(PixelAt(target, 1, 0), (Bgr{100, 199, 150}));
  EXPECT_EQ(PixelAt(target, 2, 2), (Bgr{100, 199, 150}));
  EXPECT_EQ(PixelAt(target, 3, 0), (Bgr{100, 100, 100}));  // beyond the mask's width
  EXPECT_EQ(PixelAt(target, 1, 3), (Bgr{100, 100, 100}));  // beyond the mask's height
  EXPECT_EQ(PixelAt(target, 0, 0), (Bgr{100, 100, 100}));
  target.BlendMasked(source, mask, -1, 0);  // outside: nothing
  EXPECT_EQ(PixelAt(target, 0, 0), (Bgr{100, 100, 100}));
}

TEST(BitmapImage, ScaleChannelsMultipliesAndLimits) {
  BitmapImage image;
  test::Fill(image, 4, 4, {100, 200, 255});
  // The factors come in the order red, green, blue, while Bgr lists blue first. Blue becomes 100 *
  // 2 = 200, green 400 is limited to 255, and red 127.5 is cut to 127.
  image.ScaleChannels(1, 1, 2, 2, 0.5f, 2.0f, 2.0f);
  EXPECT_EQ(PixelAt(image, 1, 1), (Bgr{200, 255, 127}));
  EXPECT_EQ(PixelAt(image, 2, 2), (Bgr{200, 255, 127}));
  EXPECT_EQ(PixelAt(image, 0, 0), (Bgr{100, 200, 255}));
  EXPECT_EQ(PixelAt(image, 3, 3), (Bgr{100, 200, 255}));
  // From (2, 2) only 2 x 2 pixels of the 4 x 4 image are left, so the 50 x 50 area is cut to
  // those.
  image.ScaleChannels(2, 2, 50, 50, 0, 0, 0);  // runs past the image: cut, not written outside
  EXPECT_EQ(PixelAt(image, 3, 3), (Bgr{}));
  EXPECT_EQ(PixelAt(image, 1, 1), (Bgr{200, 255, 127}));
}

TEST(BitmapImage, DrawBitmapBlendedMixesIntoAContextOnly) {
  BitmapImage base, over, screen;
  test::Fill(base, 2, 2, {0, 0, 0});
  test::Fill(over, 2, 2, {255, 255, 255});
  test::Fill(screen, 4, 4, {7, 7, 7});
  DrawingContext memory(&screen);
  // The context draws into screen, so the mix of black and white at 128, (128 * 255) >> 8 = 127,
  // lands there from (1, 1) on.
  DrawBitmapBlended(memory, base, over, 1, 1, 128);
  EXPECT_EQ(PixelAt(screen, 1, 1), (Bgr{127, 127, 127}));
  EXPECT_EQ(PixelAt(screen, 2, 2), (Bgr{127, 127, 127}));
  EXPECT_EQ(PixelAt(screen, 0, 0), (Bgr{7, 7, 7}));
  // The mix is made apart from base, which must keep its own pixels.
  EXPECT_EQ(PixelAt(base, 0, 0), (Bgr{0, 0, 0}));

  RecordingPresenter window;
  DrawingContext on_window(&window);
  // On a window's context the mixed picture goes out in a single Present of 2 x 2 pixels at (5,
  // 6).
  DrawBitmapBlended(on_window, base, over, 5, 6, 64);
  ASSERT_EQ(window.presented.size(), 1u);
  EXPECT_EQ(window.presented[0].area, (Rect{5, 6, 2, 2}));
  EXPECT_EQ(window.presented[0].pixels[0], 63);  // (64*255 + 192*0) >> 8
}

}  // namespace
}  // namespace ui
