#include "ui/text_draw.h"

#include <gtest/gtest.h>

#include "ui/font.h"
#include "ui/tests/test_images.h"
#include "ui/window_surface.h"

namespace ui {
namespace {

using test::Bgr;
using test::PixelAt;

Font MakeFont(int height, const std::string& face = "Arial", int weight = 400) {
  Font font;
  font.face_name = face;
  font.height = height;
  font.weight = weight;
  font.Create();
  return font;
}

struct Size {
  int width = 0, height = 0;
};

Size Measure(const Font& font, const std::string& text) {
  Size s;
  font.Measure(text, s.width, s.height);
  return s;
}

// The bounding box of the pixels that differ from the background; width 0 when none do.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int Width() const { return right < left ? 0 : right - left + 1; }
  int CentreX() const { return (left + right) / 2; }
};

Ink InkOf(const BitmapImage& image, Bgr background) {
  Ink ink;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (!(PixelAt(image, x, y) == background)) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

// Every test clears the program-wide switches behind it, as callers do.
class Text : public ::testing::Test {
 protected:
  void TearDown() override { TextCentring = TextNoAntiAliasing = false; }
  WindowSurface surface_;
};

TEST_F(Text, MeasuredSizesGrowWithTheFont) {
  int last_width = 0;
  for (int height : {8, 12, 16, 24, 48}) {
    const Size size = Measure(MakeFont(height), "Tunegarden 123");
    EXPECT_GT(size.width, last_width) << height;
    EXPECT_EQ(size.height, height) << "one line is one cell";
    last_width = size.width;
  }
  const Font font = MakeFont(16);
  EXPECT_EQ(Measure(font, "ab\r\nabcdef").width, Measure(font, "abcdef").width);
  EXPECT_EQ(Measure(font, "ab\nabcdef\rx").height, 3 * 16);
  EXPECT_EQ(Measure(font, "").width, 0);
  EXPECT_EQ(Measure(Font(), "no handle").width, 0);
}

TEST_F(Text, OnlyTahomaExactlyIsMadeBold) {
  const Font tahoma = MakeFont(20, "Tahoma", 400);
  const Font lower = MakeFont(20, "tahoma", 400);
  EXPECT_EQ(tahoma.weight, 700);
  EXPECT_EQ(lower.weight, 400);
  // Tahoma stands in as DejaVu Sans; bold is wider than the regular face.
  EXPECT_GT(Measure(tahoma, "Wide bold text").width,
            Measure(MakeFont(20, "DejaVu Sans", 400), "Wide bold text").width);
}

TEST_F(Text, EightBitBytesReadAsLatin1AndUtf8AsUtf8) {
  const Font font = MakeFont(20);
  EXPECT_EQ(Measure(font, "\xC3\x84rger").width, Measure(font, "\xC4rger").width);
  EXPECT_EQ(DecodeText("a\xC3\xA9\xFF"), (std::u32string{U'a', U'\u00E9', U'\u00FF'}));
}

// The visible start of a text: every character that begins inside the width, none after a line
// break, and the same characters as the text however its bytes read (UTF-8 or Latin-1).
TEST_F(Text, TheVisibleStartIsWhatBeginsInsideTheWidth) {
  const Font font = MakeFont(12), small = MakeFont(9), none = MakeFont(0);
  const std::string huge(8 << 20, 'W');
  for (const Font* f : {&font, &small}) {
    const std::string shown = VisibleStart(*f, huge, 100);
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 200u) << "a long text is cut near the width";
    const int scale = f->height >= 10 ? 4 : 1;
    Font wide = MakeFont(f->height * scale);
    EXPECT_GE(Measure(wide, shown).width, 100 * scale) << "it fills the width";
    EXPECT_LT(Measure(wide, shown.substr(1)).width, 100 * scale) << "one character less would not";
  }
  const struct {
    std::string text;
    int width;
    std::string shown;
  } cases[] = {
      {"short", 500, "short"},
      {"first\nsecond", 500, "first"},
      {"cr\rlf", 500, "cr"},
      {"a\xC3\xA9\xFF b", 500, "a\xC3\xA9\xC3\xBF b"},  // a Latin-1 byte kept as its character
      {"anything", 0, ""},
      {"anything", -1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VisibleStart(font, c.text, c.width), c.shown) << c.text;
    EXPECT_EQ(DecodeText(VisibleStart(font, c.text, c.width)),
              DecodeText(c.shown));
  }
  EXPECT_EQ(VisibleStart(none, "no height", 500), "") << "a font of no height shows nothing";
}

TEST_F(Text, LineHeightMeasuresTestingAtFourTimesAndRoundsToFour) {
  const std::pair<int, int> cases[] = {{3, 4}, {4, 4}, {9, 9}, {12, 12}, {15, 15}, {16, 16}};
  for (auto [height, line] : cases)
    EXPECT_EQ(surface_.TextLineHeight(MakeFont(height)), line) << height;
}

TEST_F(Text, ResultIsTheWidthAtTheFontsOwnSize) {
  BitmapImage target;
  test::Fill(target, 300, 40, {});
  const std::string text = "Result width";
  Font big = MakeFont(10), big_x4 = MakeFont(40), small = MakeFont(9);
  EXPECT_EQ(surface_.DrawTextInto(target, 0, 0, big, text, 300, 40),
            (Measure(big_x4, text).width + 3) / 4);
  EXPECT_EQ(surface_.DrawTextInto(target, 0, 0, small, text, 300, 40), Measure(small, text).width);
  EXPECT_EQ(surface_.DrawText(0, 0, small, "", 50, 10), 0);
}

// Red text on grey: only the red channel may rise, the others only fall.
TEST_F(Text, TheTextColourIsApplied) {
  const Bgr grey{60, 60, 60};
  for (int height : {9, 16}) {
    BitmapImage target;
    test::Fill(target, 200, 40, grey);
    surface_.SetTextColor(0x000000FF);
    surface_.DrawTextInto(target, 5, 5, MakeFont(height), "Colour", 190, 30);
    const Ink ink = InkOf(target, grey);
    ASSERT_GT(ink.Width(), 10) << height;
    int reddest = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) {
        const Bgr p = PixelAt(target, x, y);
        EXPECT_TRUE(p.r >= 60 && p.g <= 60 && p.b <= 60 && p.g == p.b) << x << "," << y;
        reddest = std::max<int>(reddest, p.r);
      }
    EXPECT_GE(reddest, 250) << height;
    EXPECT_GE(ink.left, 5);
    EXPECT_GE(ink.top, 5);
  }
}

// Which red levels appear for red text on black.
std::vector<int> RedLevels(WindowSurface& surface, int height) {
  BitmapImage target;
  test::Fill(target, 300, 60, {});
  surface.SetTextColor(0x000000FF);
  surface.DrawTextInto(target, 0, 0, MakeFont(height), "Smooth curves: 0 @ & S", 300, 60);
  std::vector<int> seen(256, 0);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x) seen[PixelAt(target, x, y).r] = 1;
  return seen;
}

bool AnyBetween(const std::vector<int>& seen, int low, int high) {
  for (int v = low + 1; v < high; ++v)
    if (seen[v]) return true;
  return false;
}

TEST_F(Text, BelowHeightTenTheThresholdGivesSolidColour) {
  // Coverage above 100 gives the pure colour, so no level lies between 100*255/256 and 255.
  const std::vector<int> small = RedLevels(surface_, 9);
  EXPECT_TRUE(small[255]);
  EXPECT_FALSE(AnyBetween(small, 99, 255));
  // From height 10 the 4x reduction through the curve gives the levels in between.
  EXPECT_TRUE(AnyBetween(RedLevels(surface_, 12), 99, 255));
  // The switch makes even a large font take the threshold path.
  TextNoAntiAliasing = true;
  EXPECT_FALSE(AnyBetween(RedLevels(surface_, 12), 99, 255));
}

TEST_F(Text, CentringPlacesTheTextInTheMiddleOfTheWidth) {
  for (int height : {9, 16}) {
    BitmapImage target;
    test::Fill(target, 400, 40, {});
    TextCentring = true;
    surface_.DrawTextInto(target, 100, 0, MakeFont(height), "Middle", 200, 40);
    EXPECT_TRUE(TextCentring) << "a fitting text leaves the switch to its caller";
    const Ink ink = InkOf(target, {});
    EXPECT_NEAR(ink.CentreX(), 200, 4) << height;
    TextCentring = false;
    test::Fill(target, 400, 40, {});
    surface_.DrawTextInto(target, 100, 0, MakeFont(height), "Middle", 200, 40);
    EXPECT_LE(InkOf(target, {}).left, 103) << height;
  }
}

TEST_F(Text, CentringATextWiderThanTheAreaClearsTheSwitchAndCutsIt) {
  BitmapImage target;
  test::Fill(target, 200, 30, {});
  TextCentring = true;
  surface_.DrawTextInto(target, 0, 0, MakeFont(16), "A text far wider than forty pixels", 40, 30);
  EXPECT_FALSE(TextCentring);
  const Ink ink = InkOf(target, {});
  EXPECT_LE(ink.left, 3);  // drawn from the left edge
  EXPECT_LT(ink.right, 40);
}

TEST_F(Text, CentringAVeryWideAreaBuildsAWorkImageOnlyAsTallAsTheText) {
  // A square work image 80000 pixels wide could not be made; one as tall as the text can.
  BitmapImage target;
  test::Fill(target, 20000, 20, {});
  TextCentring = true;
  surface_.DrawTextInto(target, 0, 0, MakeFont(16), "Far out", 20000, 20);
  EXPECT_NEAR(InkOf(target, {}).CentreX(), 10000, 4);
}

TEST_F(Text, DrawTextLeavesTheTextOnABlackBox) {
  const Bgr grey{90, 90, 90};
  test::Fill(surface_.BackBuffer(), 300, 60, grey);
  surface_.SetTextColor(0x00FFFFFF);
  surface_.DrawText(10, 5, MakeFont(16), "Boxed", 200, 30);
  BitmapImage& back = surface_.BackBuffer();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x) {
      const bool in_box = x >= 10 && x < 210 && y >= 5 && y < 35;
      const Bgr p = PixelAt(back, x, y);
      if (!in_box) ASSERT_EQ(p, grey) << x << "," << y;
      else ASSERT_TRUE(p.r == p.g && p.g == p.b) << x << "," << y;  // black to white only
    }
  EXPECT_EQ(PixelAt(back, 205, 32), (Bgr{}));
  EXPECT_GT(InkOf(back, {}).Width(), 0);
  // Colour applies at the small size too.
  surface_.SetTextColor(0x0000FF00);
  surface_.DrawText(10, 5, MakeFont(9), "Boxed", 200, 30);
  int greenest = 0;
  for (int x = 10; x < 210; ++x)
    for (int y = 5; y < 35; ++y) {
      const Bgr p = PixelAt(back, x, y);
      EXPECT_EQ(p.r, 0);
      greenest = std::max<int>(greenest, p.g);
    }
  EXPECT_EQ(greenest, 255);
}

TEST_F(Text, DrawLabelStartsAtTheTopLeftWhateverThePosition) {
  BitmapImage work;
  work.CreateDib(200, 40);
  Font font = MakeFont(20);
  font.SelectInto(work);
  surface_.DrawLabel(work, 30, 40, "Label", 200, 40);
  const Ink ink = InkOf(work, {});
  ASSERT_GT(ink.Width(), 0);
  EXPECT_LE(ink.left, 3);
  EXPECT_LT(ink.top, 20);
  EXPECT_EQ(PixelAt(work, ink.left, ink.top).r, PixelAt(work, ink.left, ink.top).b);  // white
}

TEST_F(Text, DrawLabelCentresOnlyAcrossNeverDown) {
  // Centring centres each line in the width; the lines still start at the top edge.
  BitmapImage work;
  work.CreateDib(200, 120);
  Font font = MakeFont(20);
  font.SelectInto(work);
  TextCentring = true;
  surface_.DrawLabel(work, 0, 0, "Mid", 200, 120);
  const Ink ink = InkOf(work, {});
  ASSERT_GT(ink.Width(), 0);
  EXPECT_NEAR(ink.CentreX(), 100, 3);
  EXPECT_LT(ink.bottom, 20);
}

// The coverage of each 4 x 4 block (blue bytes only) through the curve weighs the text colour.
TEST_F(Text, ReduceTextAveragesBlocksThroughTheCurve) {
  struct Case {
    uint8_t coverage;     // blue byte of every work pixel of the block
    uint8_t background;   // every byte of the output pixel before
    uint8_t expected;     // the red byte after, text colour red 255, blue 0
    uint8_t expected_blue;
  } cases[] = {
      {0, 100, 100, 100},    // curve[0] = 0: unchanged
      {128, 0, 159, 0},      // curve[128] = 160: 255 * 160 >> 8
      {128, 100, 196, 37},   // (255*160 + 100*96) >> 8, blue (0*160 + 100*96) >> 8
      {255, 0, 254, 0},      // curve[255] = 255
  };
  surface_.SetTextColor(0x000000FF);
  for (const auto& c : cases) {
    BitmapImage work, output;
    test::Fill(work, 8, 4, {c.coverage, 255, 255});  // green and red of the work are not read
    test::Fill(output, 2, 1, {c.background, c.background, c.background});
    surface_.ReduceText(output, work);
    EXPECT_EQ(PixelAt(output, 1, 0), (Bgr{c.expected_blue, c.expected_blue, c.expected}))
        << int(c.coverage) << " on " << int(c.background);
  }
  // A block half covered: the mean of its 16 bytes counts.
  BitmapImage work, output;
  test::Paint(work, 4, 4, [](int x, int) { return Bgr{static_cast<uint8_t>(x < 2 ? 255 : 0), 0, 0}; });
  test::Fill(output, 1, 1, {});
  surface_.ReduceText(output, work);
  EXPECT_EQ(PixelAt(output, 0, 0).r, (255 * surface_.Curve()[127]) >> 8);
}

TEST_F(Text, BlendTextIsSolidAboveTheThreshold) {
  struct Case {
    uint8_t coverage, background, expected;
  } cases[] = {{101, 0, 255}, {255, 40, 255}, {100, 0, 99}, {100, 200, 221}, {0, 70, 70}};
  surface_.SetTextColor(0x00FFFFFF);
  for (const auto& c : cases) {
    BitmapImage work, output;
    test::Fill(work, 3, 2, {c.coverage, 0, 0});
    test::Fill(output, 3, 2, {c.background, c.background, c.background});
    surface_.BlendText(output, work);
    EXPECT_EQ(PixelAt(output, 2, 1), (Bgr{c.expected, c.expected, c.expected}))
        << int(c.coverage) << " on " << int(c.background);
  }
}

TEST_F(Text, ResetGivesTheDefaultFontWithoutHandleOrOwner) {
  BitmapImage owner;
  owner.CreateDib(4, 4);
  Font font = MakeFont(30, "Tahoma");
  font.italic = font.underline = true;
  font.escapement = 900;
  font.owner = &owner;
  font.Reset();
  EXPECT_EQ(font.face_name, "Arial");
  EXPECT_EQ(font.height, 10);
  EXPECT_EQ(font.weight, 400);
  EXPECT_FALSE(font.italic || font.underline);
  EXPECT_EQ(font.escapement, 0);
  EXPECT_EQ(font.owner, nullptr);
  EXPECT_EQ(font.Handle(), nullptr);
  // Create selects the new handle into an owner at once.
  font.owner = &owner;
  font.Create();
  ASSERT_NE(font.Handle(), nullptr);
  EXPECT_EQ(owner.DeviceContext()->SelectedFont(), font.Handle());
}

TEST_F(Text, UnderlineAddsInkBelowTheLetters) {
  auto ink_of = [&](bool underline) {
    Font font;
    font.height = 20;
    font.underline = underline;
    font.Create();
    BitmapImage target;
    test::Fill(target, 200, 30, {});
    surface_.DrawTextInto(target, 0, 0, font, "mmm", 200, 30);
    return InkOf(target, {});
  };
  EXPECT_GT(ink_of(true).bottom, ink_of(false).bottom);
}

}  // namespace
}  // namespace ui
