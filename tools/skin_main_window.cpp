// The main window's frame: backgrounds, the mark, the title-bar and transport buttons, the
// window shape and the mover's cursor.
#include <cmath>
#include <tuple>

#include "tools/skin_style.h"

namespace skin {
namespace {

void Backgrounds() {
  Canvas back(32, 32, kBackground);
  back.Set(15, 15, Mix(kBackground, kGlyph, 0.06));
  SaveBmp("background.bmp", back);
  Canvas title(16, kBarHeight);
  title.Paint([](int, int y) { return TitleRow(y); });
  SaveBmp("titlebar.bmp", title);
  Canvas panel(32, 32, kPanel);
  SaveBmp("panel.bmp", panel);
  Canvas transport(16, kTransportHeight);
  transport.Paint([](int, int y) { return TransportRow(y); });
  SaveBmp("transport.bmp", transport);
}

// The program's mark and name at the left of the title bar, on the bar's own rows 1 to 66; a
// click on it opens the about screen.
void Logo() {
  const int top = 1;
  Canvas logo(221, kBarHeight - 2);
  logo.Paint([](int, int y) { return TitleRow(top + y); });
  Mark(logo, 14, 16, 32);
  int x = 56;
  x += Text(logo, x, 20, "DejaVu Sans", 22, kGlyphLight, "tune");
  Text(logo, x, 20, "DejaVu Sans", 22, kAccent, "garden");
  SaveBmp("logo.bmp", logo);
}

void TitleButtons() {
  const int top = 8;  // the buttons' first row in the title bar
  Buttons("min", 24, top, TitleRow, 6, [](Canvas& c, Colour ink, double o) {
    c.FillRoundedRect(7, 15 + o, 10, 2, 1, ink);
  });
  Buttons("max", 24, top, TitleRow, 6, [](Canvas& c, Colour ink, double o) {
    c.FillShape([o](double x, double y) {
      bool outer = x >= 7 && x <= 17 && y >= 7 + o && y <= 17 + o;
      bool inner = x >= 8.6 && x <= 15.4 && y >= 9.6 + o && y <= 15.4 + o;
      return outer && !inner;
    }, ink);
  });
  Buttons("close", 24, top, TitleRow, 6, [](Canvas& c, Colour ink, double o) {
    c.FillPolygon(Stroke(7.5, 7.5 + o, 16.5, 16.5 + o, 1.8), ink);
    c.FillPolygon(Stroke(16.5, 7.5 + o, 7.5, 16.5 + o, 1.8), ink);
  });
}

// The player's buttons, 32 x 32; glyphs drawn on a 40-unit grid scaled to the button.
void TransportButtons() {
  const int top = 6;  // rows of the transport strip above the buttons
  const double k = 32.0 / 40.0;
  auto at = [k](Points points, double o) {
    for (auto& [x, y] : points) x *= k, y = (y + o) * k;
    return points;
  };
  auto box = [k](Canvas& c, double x, double y, double w, double h, double r, Colour ink) {
    c.FillRoundedRect(x * k, y * k, w * k, h * k, r * k, ink);
  };
  Buttons("play", 32, top, TransportRow, 8, [=](Canvas& c, Colour ink, double o) {
    c.FillPolygon(at({{15, 11}, {15, 29}, {29.5, 20}}, o), ink);
  });
  Buttons("stop", 32, top, TransportRow, 8, [=](Canvas& c, Colour ink, double o) {
    box(c, 13, 13 + o, 14, 14, 2, ink);
  });
  Buttons("back", 32, top, TransportRow, 8, [=](Canvas& c, Colour ink, double o) {
    box(c, 11, 13 + o, 2.5, 14, 1, ink);
    c.FillPolygon(at({{21, 13}, {21, 27}, {13.5, 20}}, o), ink);
    c.FillPolygon(at({{29, 13}, {29, 27}, {21.5, 20}}, o), ink);
  });
  Buttons("forward", 32, top, TransportRow, 8, [=](Canvas& c, Colour ink, double o) {
    box(c, 26.5, 13 + o, 2.5, 14, 1, ink);
    c.FillPolygon(at({{19, 13}, {19, 27}, {26.5, 20}}, o), ink);
    c.FillPolygon(at({{11, 13}, {11, 27}, {18.5, 20}}, o), ink);
  });
  Buttons("loop", 32, top, TransportRow, 8, [=](Canvas& c, Colour ink, double o) {
    c.FillRing(16, 16 + o * k, 7.6, 5.6, ink, 35, 75);
    // The arrow head at the gap's start, pointing along the ring.
    double a = 35 * kPi / 180, x = 16 + 6.6 * std::cos(a), y = 16 + o * k - 6.6 * std::sin(a);
    c.FillPolygon({{x - 3.6, y - 1.2}, {x + 2.8, y - 3.6}, {x + 1.2, y + 3.2}}, ink);
  });
}

void Shape() { Save("mainscreen.rgn", RegionBytes(RoundedOutline(750, 540, 12))); }

// A cursor of arrows leaving the centre, as one light outline with a dark rim: one arrow per
// quarter turn in `quarters`, all turned by `degrees`.
void ArrowCursor(const char* file, const std::vector<int>& quarters, double degrees) {
  const int size = 32;
  Points arrow;
  const double c = 16, arm = 3, head = 7, reach = 14, neck = 9;
  const double cosine = std::cos(degrees * kPi / 180), sine = std::sin(degrees * kPi / 180);
  for (int k : quarters) {
    auto turn = [k, c, cosine, sine](double u, double v) -> std::pair<double, double> {
      for (int i = 0; i < k; ++i) std::tie(u, v) = std::make_pair(-v, u);
      return {c + u * cosine - v * sine, c + u * sine + v * cosine};
    };
    arrow.push_back(turn(arm, -arm));
    arrow.push_back(turn(neck, -arm));
    arrow.push_back(turn(neck, -head));
    arrow.push_back(turn(reach, 0));
    arrow.push_back(turn(neck, head));
    arrow.push_back(turn(neck, arm));
  }
  std::vector<uint32_t> argb(size * size, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double px = x + 0.5, py = y + 0.5;
      bool inner = InsidePolygon(arrow, px, py);
      bool rim = false;
      for (double dy = -1; dy <= 1 && !rim; ++dy)
        for (double dx = -1; dx <= 1 && !rim; ++dx) rim = InsidePolygon(arrow, px + dx, py + dy);
      if (inner) argb[y * size + x] = 0xFFEEF2F5;
      else if (rim) argb[y * size + x] = 0xFF101214;
    }
  Save(file, CursorBytes(argb, size, 16, 16));
}

void Cursors() {
  ArrowCursor("move.cur", {0, 1, 2, 3}, 0);
  // The window sizers: both ways at the corner, up and down at the bottom edge, sideways at
  // the right edge.
  ArrowCursor("size_both.cur", {0, 2}, 45);
  ArrowCursor("size_height.cur", {1, 3}, 0);
  ArrowCursor("size_width.cur", {0, 2}, 0);
}

void MakeMainWindow() {
  Backgrounds();
  Logo();
  TitleButtons();
  TransportButtons();
  Shape();
  Cursors();
}

const Area area("main window", &MakeMainWindow);

}  // namespace
}  // namespace skin
