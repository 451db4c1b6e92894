// Rows of text must keep their exact pixels however they are made: each case is drawn by
// DrawTextOver / DrawTextOnBlack and compared byte for byte with the long way, white glyphs in a
// 24-bit work image reduced pixel by pixel.
#include "ui/text_draw.h"

#include <gtest/gtest.h>

#include "ui/font.h"
#include "ui/font_face.h"
#include "ui/tests/test_images.h"

namespace ui {
namespace {

using test::Bgr;
using test::PixelAt;

// The plain reduction, pixel by pixel: the mean of the 4 x 4 block's first bytes through the
// curve weighs the colour against the pixel; at scale 1 the threshold blend.
void PlainColour(BitmapImage& row, const BitmapImage& work, const TextPaint& paint, int scale) {
  const uint8_t t[3] = {paint.colour.blue, paint.colour.green, paint.colour.red};
  for (int r = 0; r < row.Height(); ++r)
    for (int c = 0; c < row.Width(); ++c) {
      int sum = 0;
      for (int i = 0; i < scale; ++i)
        for (int k = 0; k < scale; ++k) sum += work.Row(scale * r + i)[(scale * c + k) * 3];
      uint8_t* d = row.Row(r) + 3 * c;
      if (scale == 1) {
        for (int ch = 0; ch < 3; ++ch)
          d[ch] = sum > 100 ? t[ch] : static_cast<uint8_t>((t[ch] * sum + d[ch] * (256 - sum)) >> 8);
        continue;
      }
      const int v = (*paint.curve)[sum >> 4];
      if (v == 0) continue;
      for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<uint8_t>((t[ch] * v + d[ch] * (256 - v)) >> 8);
    }
}

struct RowCase {
  const char* face;
  int height, weight;
  bool italic, underline;
  const char* text;
  int colour;
  int x, y, max_width, max_height;  // -1: not cut
  bool centring = false, on_black = false, no_anti_aliasing = false;
};

Font FontOf(const RowCase& c) {
  Font font;
  font.face_name = c.face;
  font.height = c.height;
  font.weight = c.weight;
  font.italic = c.italic;
  font.underline = c.underline;
  font.Create();
  return font;
}

// The case drawn the long way: the text white into a 24-bit work image at the drawing's scale
// (centred in the area when it fits), coloured over what lies under it, then put into the
// target cut to the area, on a black box for on_black. Returns the text's width.
int LongWay(const RowCase& c, const TextPaint& paint, BitmapImage& target) {
  const int scale = c.height >= 10 && !c.no_anti_aliasing ? 4 : 1;
  Font big = FontOf(c);
  big.height *= scale;
  big.Create();
  int width = 0, height = 0;
  big.Measure(c.text, width, height);
  const bool cut = c.max_width >= 0 && c.max_height >= 0;
  const bool centre = c.centring && c.max_width >= 0 && width <= c.max_width * scale;
  BitmapImage work;
  work.CreateDib(((centre ? c.max_width * scale : width) + 3) & ~3, (height + 3) & ~3);
  big.SelectInto(work);
  TextCentring = centre;
  DrawWhiteText(work.DeviceContext(), c.text, work.Width(), work.Height());
  TextCentring = false;

  const int result = scale == 4 ? (width + 3) / 4 : width;
  // Like a paste, nothing at all unless the origin lies in the target.
  if (c.x < 0 || c.y < 0 || c.x >= target.Width() || c.y >= target.Height()) return result;
  BitmapImage row;
  row.Allocate(work.Width() / scale, work.Height() / scale);
  if (!c.on_black) row.CopyRect(target, 0, 0, row.Width(), row.Height(), c.x, c.y);
  PlainColour(row, work, paint, scale);
  const int box_width = cut ? c.max_width : row.Width(), box_height = cut ? c.max_height : row.Height();
  for (int y = 0; y < box_height && c.y + y < target.Height(); ++y)
    for (int x = 0; x < box_width && c.x + x < target.Width(); ++x) {
      const bool text = x < row.Width() && y < row.Height();
      if (text || c.on_black) test::SetPixel(target, c.x + x, c.y + y, text ? PixelAt(row, x, y) : Bgr{});
    }
  return result;
}

// Text from height 10 is drawn at 4x; tight and kerning pairs, italics and bold put the ink of
// neighbouring letters into the same pixels; rows are cut by their area and by the target.
const RowCase kRows[] = {
    {"Arial", 16, 400, false, false, "Artist 12 - Title of song number 345.mp3", 0xE0E0E0, 20, 1, 280, 18},
    {"Arial", 16, 400, false, false, "Artist 12 - Title of song number 345.mp3", 0x30FF80, 3, 2, 101, 13, false, true},
    {"Arial", 10, 400, false, false, "Kerning: AV To Wa Yo LT P. r,", 0x40C0FF, 0, 0, -1, -1},
    {"Arial", 11, 400, false, false, "fjord jiffy ff fi fl /// www AAx", 0x123456, 5, 7, -1, -1},
    {"Arial", 20, 400, false, false, "jump off", 0xFFFFFF, 0, 3, 250, 40},
    {"Arial", 22, 400, false, true, "Wavy jig underlined", 0x40C0FF, 2, 2, 280, 30},
    {"Tahoma", 14, 400, false, false, "Bold tips AVA wwW", 0x00FF00, 10, 10, 200, 16},
    {"Arial", 17, 700, false, false, "Heavy row: WAVE 0123456789 fT (j", 0xFF00FF, 1, 1, -1, -1},
    {"DejaVu Serif", 20, 400, true, false, "Italic fffj /// VAW yg", 0x0000FF, 4, 4, 290, 30},
    {"Liberation Serif", 15, 400, true, false, "slanted serif rows AV WY", 0xC0C0C0, 0, 20, -1, -1},
    {"Rerivuz2", 15, 400, true, false, "Condensed oblique", 0x2080F0, 7, 0, 150, 20},
    {"Liberation Serif", 33, 400, false, false, "Big gy", 0xFFFF00, 30, 2, 200, 20},
    {"Arial", 9, 400, false, false, "small text, threshold", 0xFFFFFF, 2, 2, -1, -1},
    {"Arial", 9, 700, false, false, "small bold cut", 0x804020, 2, 2, 40, 8, false, true},
    {"Arial", 16, 400, false, false, "no anti-aliasing", 0xA0FFA0, 0, 0, 200, 20, false, false, true},
    {"Arial", 16, 400, false, false, "two\nlines", 0x102030, 0, 0, -1, -1},
    {"Arial", 16, 400, false, false, "", 0xFFFFFF, 5, 5, 50, 10, false, true},
    {"Arial", 16, 400, false, false, "", 0xFFFFFF, 5, 5, -1, -1},
    {"Arial", 16, 400, false, false, "Middle", 0xE0E0E0, 50, 5, 200, 20, true},
    {"Arial", 13, 400, false, false, "Middle, small", 0xE0E0E0, 51, 6, 151, 20, true, true},
    {"Arial", 16, 400, false, false, "A text far wider than the area", 0xE0E0E0, 0, 0, 60, 20, true},
    {"Arial", 18, 400, false, false, "Edge of the target", 0x00FFFF, 262, 38, 200, 30},
    {"Arial", 18, 400, false, false, "Edge, not cut", 0x00FFFF, 255, 40, -1, -1},
    {"Arial", 18, 400, false, false, "Left of the target", 0x00FFFF, -3, 4, 100, 20, false, true},
    {"Arial", 18, 400, false, false, "Below the target", 0x00FFFF, 4, 50, -1, -1},
    {"DejaVu Sans", 12, 400, false, false, "\xC3\x84\xC3\x96\xC3\x9C \xC3\xA9 \xC3\x9F \xE2\x80\x93 \xE2\x80\x9Cq\xE2\x80\x9D \xFF", 0x8080FF, 0, 30, -1, -1},
    {"Arial", 13, 400, false, false, "  spaces around  ", 0xFFFFFF, 0, 0, 120, 16},
};

TEST(TextRows, EveryRowKeepsThePixelsOfTheLongWay) {
  const CoverageCurve curve = MakeCoverageCurve();
  for (const RowCase& c : kRows) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + ": \"" + c.text + "\"");
    const TextPaint paint{TextColourFromValue(c.colour), &curve};
    BitmapImage before, drawn, expected;
    test::Paint(before, 300, 50, [](int x, int y) {
      return Bgr{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(255 - x)};
    });
    for (BitmapImage* image : {&drawn, &expected}) {
      image->Allocate(300, 50);
      image->CopyRect(before, 0, 0, 300, 50, 0, 0);
    }
    const int expected_width = LongWay(c, paint, expected);

    const Font font = FontOf(c);
    TextCentring = c.centring;
    TextNoAntiAliasing = c.no_anti_aliasing;
    const int width = c.on_black
                          ? DrawTextOnBlack(drawn, paint, c.x, c.y, font, c.text, c.max_width, c.max_height)
                          : DrawTextOver(drawn, paint, c.x, c.y, font, c.text, c.max_width, c.max_height);
    TextCentring = TextNoAntiAliasing = false;

    EXPECT_EQ(width, expected_width);
    int differing = 0, first_x = -1, first_y = -1, changed = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 300; ++x) {
        if (!(PixelAt(drawn, x, y) == PixelAt(expected, x, y)) && differing++ == 0) first_x = x, first_y = y;
        changed += !(PixelAt(expected, x, y) == PixelAt(before, x, y));
      }
    EXPECT_EQ(differing, 0) << "first at " << first_x << "," << first_y;
    EXPECT_EQ(changed > 0, (*c.text || c.on_black) && c.x >= 0 && c.y < 50) << "the case shows something";
  }
}

// The 4 x 4 block sums of a line drawn into a grey image at (x, y).
std::vector<uint16_t> RasterSums(const FontHandle& font, int columns, int rows, int x, int y,
                                 const std::u32string& line) {
  CoverageImage image;
  image.Allocate(4 * columns, 4 * rows);
  font.DrawLine(image, x, y, line, image.width, image.height);
  std::vector<uint16_t> sums(static_cast<size_t>(columns) * rows);
  for (int r = 0; r < image.height; ++r)
    for (int c = 0; c < image.width; ++c) sums[(r / 4) * columns + c / 4] += image.Row(r)[c];
  return sums;
}

// Lines are summed glyph by glyph, glyphs whose ink meets (www, AA) drawn together, but not
// underlined; the sums are the grey image's at every phase, also where the line runs off an edge.
TEST(TextRows, GlyphBlockSumsAreTheImagesOrRefused) {
  struct Case {
    int height;
    bool underline;
    std::u32string line;
    bool summed;
  } cases[] = {{64, false, U"Artist 12 - Title of song.mp3", true},
               {64, false, U"jump Tjy", true},
               {44, false, U"x\u00C4\u00DF y", true},
               {64, false, U"www", true},
               {64, false, U"AAx __ (j", true},
               {44, false, U"A/ A", true},
               {64, true, U"plain", false}};
  for (const Case& c : cases) {
    const auto font = FontHandle::Make({"Arial", c.height, 400, false, c.underline});
    ASSERT_NE(font, nullptr);
    const int columns = 40, rows = 6;
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 3}, {3, 1}, {-9, -5}, {-2, 2}, {90, 7}}) {
      std::vector<uint16_t> sums(static_cast<size_t>(columns) * rows);
      EXPECT_EQ(font->AddLineBlockSums(sums, columns, rows, x, y, c.line), c.summed)
          << c.height << " at " << x << "," << y;
      const auto expected = c.summed ? RasterSums(*font, columns, rows, x, y, c.line)
                                     : std::vector<uint16_t>(sums.size(), 0);
      EXPECT_EQ(sums, expected) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace ui
