/*
 * Checks the Bitmap control from its data lines to the pixels it draws. Make loads a small
 * database with a window W and the control BM_A, and the tests then set attributes through the
 * engine or send resize records. Results are read in three places: the control's picture, the
 * window's back buffer, and the areas the recording presenter was asked to show.
 */
#include "ui/bitmap_control.h"

#include <gtest/gtest.h>

#include "ui/tests/control_fixture.h"
#include "ui/tests/test_images.h"

namespace ui {
namespace {

using test::Bgr;
using test::Marker;
using test::PixelAt;

class BitmapControl : public test::ControlTest {
 protected:
  // The types have to be registered before Make loads data that names them. A probe control takes
  // the place of the window, so no real one is opened.
  BitmapControl() {
    Bitmap::Register(registry);
    registry.Register("Window", &test::CreateProbe);
  }
  // A marker picture file of the size; its name in the temporary folder.
  std::string MarkerFile(int width, int height) {
    // The size is part of the name, so a test can use two sizes without one file replacing the
    // other.
    std::string path = dir.File("m" + std::to_string(width) + "x" + std::to_string(height) + ".bmp");
    test::WriteBytes(path, test::BmpBytes(width, height, Marker));
    return path;
  }
  // Starts over with Fresh on each call, so the tests finish with one returned control before
  // making the next. The lines must end in a newline, as the closing brackets follow directly.
  Bitmap& Make(const std::string& lines) {
    Fresh();
    WithRouting();
    Load("(Window (W\n.Width = 200\n.Height = 100\n))\n(Bitmap (BM_A\n.Window = W\n" + lines + "))\n");
    return static_cast<Bitmap&>(Live("Bitmap", "BM_A"));
  }
  test::TempDir dir;
};

TEST_F(BitmapControl, TakesThePictureSizeUnlessSizeIsGiven) {
  Bitmap& own = Make(".File = " + MarkerFile(40, 20) + "\n");
  EXPECT_EQ(Get("Bitmap", "BM_A", "Width"), "40");
  EXPECT_EQ(Get("Bitmap", "BM_A", "Height"), "20");
  EXPECT_EQ(PixelAt(own.picture, 39, 19), Marker(39, 19));

  Bitmap& sized = Make(".File = " + MarkerFile(40, 20) + "\n.Size = 1\n.Width = 50\n.Height = 30\n");
  EXPECT_EQ(sized.picture.Width(), 50);
  EXPECT_EQ(PixelAt(sized.picture, 45, 25), Marker(5, 5));  // the file repeated from top-left
  EXPECT_EQ(Get("Bitmap", "BM_A", "Width"), "50");

  Bitmap& missing = Make(".File = " + dir.File("none.bmp") + "\n");
  // A missing file still counts as loaded; without Size the control is then 0 wide, with Size it
  // is a black picture of the given size.
  EXPECT_TRUE(missing.loaded);
  EXPECT_EQ(Get("Bitmap", "BM_A", "Width"), "0");
  Bitmap& black = Make(".File = " + dir.File("none.bmp") + "\n.Size = 1\n.Width = 4\n.Height = 3\n");
  EXPECT_EQ(PixelAt(black.picture, 3, 2), Bgr{});
}

TEST_F(BitmapControl, PatternsTileFromTheTopOrTheBottomAndOffsetsLayTheFileOver) {
  // The file is 12 x 30. "tiled across" uses only its first 10 columns. A negative PatternY lines
  // the tiles up with the bottom: in 45 rows, row 44 shows pattern row (44 + 15) % 30 = 29 and row
  // 0 shows row 15. "offset tile" repeats the 4 x 4 piece at (5, 0) and lays the whole file over
  // the left 12 columns, so x = 13 shows file column 5 + 1 = 6.
  const struct {
    const char* name;
    std::string lines;
    int width, height;
    std::function<Bgr(int, int)> expected;
  } cases[] = {
      {"tiled across", ".PatternX = 10\n.PatternY = 30\n", 100, 30,
       [](int x, int y) { return Marker(x % 10, y); }},
      {"bottom anchored", ".PatternX = 10\n.PatternY = -30\n", 100, 45,
       [](int x, int y) { return Marker(x % 10, (y + 15) % 30); }},
      {"offset tile", ".PatternX = 4\n.PatternY = 4\n.OffsetX = 5\n.OffsetY = 0\n", 20, 4,
       [](int x, int y) { return x < 12 ? Marker(x, y) : Marker(5 + x % 4, y); }},
  };
  for (const auto& c : cases) {
    Bitmap& bitmap = Make(".File = " + MarkerFile(12, 30) + "\n.Size = 1\n.Width = " +
                          std::to_string(c.width) + "\n.Height = " + std::to_string(c.height) +
                          "\n" + c.lines);
    ASSERT_EQ(bitmap.picture.Width(), c.width) << c.name;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(PixelAt(bitmap.picture, x, y), c.expected(x, y)) << c.name << " " << x << "," << y;
  }
}

TEST_F(BitmapControl, SetTextBuildsTheLabelFromModeAndLower) {
  // Lower decides whether the value is joined to the label: "append" lowers only the value, "all"
  // lowers both, and without it the value replaces the label even when Mode is "append". A single
  // space is added without the dash. The split literals around "B" are needed because a hex escape
  // would otherwise take the B as another digit.
  const struct {
    const char* mode;
    const char* lower;
    const char* value;
    const char* label;
  } cases[] = {
      {"append", "append", "Rock", "Genre-rock"},
      {"", "all", "Rock", "genre-rock"},
      {"", "", "Rock", "Rock"},
      {"append", "", "Rock", "Rock"},
      {"", "all", " ", "genre "},
      {"", "all", "\xC3\x89T\xC3\x89 \xC3\x84RA", "genre-\xC3\xA9t\xC3\xA9 \xC3\xA4ra"},  // ÉTÉ ÄRA
      {"", "all", "\xC5\xA0\xC5\xB8\xD0\x96\xCE\xA3", "genre-\xC5\xA1\xC3\xBF\xD0\xB6\xCF\x83"},  // ŠŸЖΣ
      {"", "all", "\xC3\x97\xC3\x9F", "genre-\xC3\x97\xC3\x9F"},  // × and ß have no other case
      {"", "all", "A\xC9" "B", "genre-a\xC3\xA9" "b"},  // a Latin-1 byte: É, as it is shown
  };
  for (const auto& c : cases) {
    // Make loads the data anew for each case, so SetText starts from the label Genre and not from
    // the previous result.
    std::string lines = ".Size = 1\n.Width = 60\n.Height = 16\n.Text.Label = Genre\n";
    if (*c.mode) lines += ".Text.Mode = " + std::string(c.mode) + "\n";
    if (*c.lower) lines += ".Text.Lower = " + std::string(c.lower) + "\n";
    Make(lines);
    engines->Set("Bitmap", "BM_A", "SetText", c.value);
    EXPECT_EQ(Get("Bitmap", "BM_A", "Text.Label"), c.label) << c.mode << "/" << c.lower;
  }
}

TEST_F(BitmapControl, TheLabelIsDrawnIntoThePicture) {
  Bitmap& bitmap = Make(".File = " + MarkerFile(4, 4) + "\n.Size = 1\n.Width = 80\n.Height = 20\n"
                        ".Text.Label = Hello\n.Text.Color = 0x0000FF\n.Text.Font.Size = 16\n");
  // The glyphs' exact pixels depend on the font, so the test counts clearly red pixels instead of
  // checking positions.
  int red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x)
      if (PixelAt(bitmap.picture, x, y).r > 200 && PixelAt(bitmap.picture, x, y).b < 60) ++red;
  EXPECT_GT(red, 10);  // red text, as 0xBBGGRR asks
}

TEST_F(BitmapControl, VisibleDrawsIntoTheBackBufferAndScreenUpdatePresents) {
  Make(".File = " + MarkerFile(6, 5) + "\n.X = 10\n.Y = 20\n");
  WindowSurface* surface = routing.Surface(Live("Window", "W"));
  engines->Set("Bitmap", "BM_A", "Visible", "true");
  // With the control at (10, 20), window pixel (12, 21) is picture pixel (2, 1). "true" fills the
  // back buffer only; nothing is presented until "screenupdate".
  EXPECT_EQ(PixelAt(surface->BackBuffer(), 12, 21), Marker(2, 1));
  EXPECT_TRUE(routing.presenters["W"].presented.empty());
  engines->Set("Bitmap", "BM_A", "Visible", "screenupdate");
  ASSERT_EQ(routing.presenters["W"].presented.size(), 1u);
  EXPECT_EQ(routing.presenters["W"].presented[0].area, (Rect{10, 20, 6, 5}));
  engines->Set("Bitmap", "BM_A", "Visible", "disable");
  // Drops the earlier record, so the last check sees only what the disabled control does.
  routing.presenters["W"].presented.clear();
  engines->Set("Bitmap", "BM_A", "Visible", "screenupdate");  // a disabled picture draws nothing
  EXPECT_TRUE(routing.presenters["W"].presented.empty());
}

TEST_F(BitmapControl, LoadBuildsOnlyOnceAndResizeRebuildsAtTheNewSize) {
  Bitmap& bitmap = Make(".File = " + MarkerFile(6, 5) + "\n");
  // Changes the stored file name behind the control's back. Load finds the picture already built
  // and keeps the 6 pixel one; only the resize below reads the 9 x 9 file.
  engines->MainDatabase().SetAbsolute("Bitmap.BM_A.File", MarkerFile(9, 9));
  engines->Set("Bitmap", "BM_A", "Load", "true");
  EXPECT_EQ(bitmap.picture.Width(), 6);

  WindowSurface* surface = routing.Surface(Live("Window", "W"));
  bitmap.width = 12;
  base::resizeevent quiet;
  quiet.kind = 0;
  bitmap.HandleEvent(quiet);
  EXPECT_EQ(bitmap.picture.Width(), 12);
  // The 9 pixel wide file repeats across 12 columns, so column 10 shows file column 10 - 9 = 1.
  EXPECT_EQ(PixelAt(bitmap.picture, 10, 1), Marker(1, 1));  // the new file, repeated
  EXPECT_EQ(PixelAt(surface->BackBuffer(), 0, 0), Bgr{});    // kind 0 draws nothing
  base::resizeevent drawn;
  drawn.kind = 1;
  bitmap.HandleEvent(drawn);
  EXPECT_EQ(PixelAt(surface->BackBuffer(), 0, 0), Marker(0, 0));
}

}  // namespace
}  // namespace ui
