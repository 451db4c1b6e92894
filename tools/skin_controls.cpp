// The pictures of the main window's controls: title texts' backgrounds, level meters, the
// position, volume, pitch and jog sliders, splitter bars, the button bar's selectors, the
// listing area's heading, the playlist's name and time bars, the help button and the quick
// tip's background.
#include <cmath>

#include "tools/skin_style.h"

namespace skin {
namespace {

const Colour kTrackDark{14, 16, 20};
const Colour kAmber{232, 160, 92};

Canvas TitleTile(int top, int height) {
  Canvas tile(16, height);
  tile.Paint([top](int, int y) { return TitleRow(top + y); });
  return tile;
}

// Strips of frames stacked from the top: frame k of count drawn by paint(canvas, k).
Canvas Strip(int width, int height, int count, const std::function<void(Canvas&, int)>& paint,
             const RowColour& row) {
  Canvas strip(width, height * count);
  for (int k = 0; k < count; ++k) {
    Canvas frame(width, height);
    frame.Paint([&](int, int y) { return row(y); });
    paint(frame, k);
    strip.Blit(frame, 0, k * height);
  }
  return strip;
}

// Level meters in the title strip: 120 pixels, one frame per lit pixel, segments of 3 + 1.
void Meters() {
  for (auto [name, top] : {std::pair{"meter_left.bmp", 40}, std::pair{"meter_right.bmp", 50}}) {
    Canvas strip = Strip(120, 7, 121, [](Canvas& c, int k) {
      for (int x = 0; x < 120; x += 4) {
        bool lit = x < k;
        Colour on = x < 84 ? kAccent : x < 104 ? Colour{200, 190, 100} : kAmber;
        c.FillRoundedRect(x, 1, 3, 5, 0.8, lit ? on : Mix(on, kTrackDark, 0.82));
      }
    }, [top](int y) { return TitleRow(top + y); });
    SaveBmp(name, strip);
  }
}

// A slider: a groove, the passed part lit, a round knob; count frames over width pixels.
void Slider(const std::string& name, int width, int count, int stripTop, Colour lit) {
  const int height = 16;
  Canvas strip = Strip(width, height, count, [&](Canvas& c, int k) {
    double knob = 7 + k * (width - 14.0) / (count - 1);
    c.FillRoundedRect(3, 6, width - 6, 4, 2, kTrackDark);
    c.FillRoundedRect(3, 6, knob - 3, 4, 2, lit);
    c.FillShape([=](double x, double y) { return std::hypot(x - knob, y - 8) <= 6.5; }, kFaceLight);
    c.FillShape([=](double x, double y) { return std::hypot(x - knob, y - 8) <= 5; }, kGlyphLight);
    c.FillShape([=](double x, double y) { return std::hypot(x - knob, y - 8) <= 2; }, lit);
  }, [stripTop](int y) { return TransportRow(stripTop + y); });
  SaveBmp(name, strip);
}

// A thumb wheel seen from above: ridges that roll with the frame, the centre marked.
void Wheel(const std::string& name, Colour tint) {
  const int width = 60, height = 32, count = 61;
  Canvas strip = Strip(width, height, count, [&](Canvas& c, int k) {
    c.FillRoundedRect(1, 3, width - 2, height - 6, 6, kTrackDark);
    for (int r = -12; r <= 12; ++r) {
      // Ridges on a drum: spaced by the cosine of their angle.
      double angle = (r * 0.13) + (k - 30) * 0.021;
      if (std::abs(angle) > 1.45) continue;
      double x = width / 2.0 + std::sin(angle) * (width / 2.0 - 4);
      double shade = std::cos(angle);
      c.FillRoundedRect(x - 1, 6, 2, height - 12, 1, Mix(kFace, kGlyph, 0.2 + 0.6 * shade));
    }
    double marker = width / 2.0 + (k - 30) * (width / 2.0 - 6) / 30.0;
    c.FillRoundedRect(marker - 1.5, 4, 3, height - 8, 1.5, tint);
  }, [](int y) { return TransportRow(4 + y); });
  SaveBmp(name, strip);
}

// The splitter's bar repeats down a tall window; its grip, three dots, is drawn once in the
// middle of the bar by the program.
void Splitter() {
  auto paintBar = [](Canvas& c) {
    c.Paint([](int x, int) { return x == 0 || x == 5 ? kBackground : Colour{30, 35, 42}; });
  };
  Canvas bar(6, 428);
  paintBar(bar);
  SaveBmp("splitter.bmp", bar);
  Canvas grip(6, 16);
  paintBar(grip);
  for (int k = -1; k <= 1; ++k)
    grip.FillShape([k](double x, double y) { return std::hypot(x - 3, y - (8 + 6 * k)) <= 1.2; }, kGlyph);
  SaveBmp("splitter_grip.bmp", grip);
}

// A little glyph of each page: a drive, an archive folder, a list.
void PageGlyph(Canvas& c, int page, double x, double y, Colour ink) {
  if (page == 0) {
    c.FillRoundedRect(x, y + 3, 14, 8, 1.5, ink);
    c.FillShape([=](double px, double py) { return std::hypot(px - x - 11, py - y - 8.5) <= 1; }, kBackground);
  } else if (page == 1) {
    c.FillRoundedRect(x, y + 1, 6, 3, 1, ink);
    c.FillRoundedRect(x, y + 3, 14, 9, 1.2, ink);
  } else {
    for (int r = 0; r < 3; ++r) c.FillRoundedRect(x, y + 2 + r * 4, 14, 2, 1, ink);
  }
}

// The left caps of the button bar's selectors (212 x 20 when shown) and of the listing area's
// heading (246 x 22): a glyph on the face; the program tiles the cap's last column to the
// control's width and draws the label, so both stretch with their column.
void Caps() {
  const char* names[] = {"computer", "archive", "playlists"};
  for (int page = 0; page < 3; ++page) {
    for (bool on : {false, true}) {
      Canvas c(30, 20, kPanel);
      c.FillRoundedRect(0.5, 1, 40, 18, 4, on ? Colour{40, 50, 58} : kFace, 1.0);
      if (on) c.FillRoundedRect(0.5, 1, 3, 18, 1.5, kAccent);
      PageGlyph(c, page, 10, 3, on ? kAccent : kGlyph);
      SaveBmp(std::string("sel_") + names[page] + (on ? "_on" : "") + ".bmp", c);
    }
    Canvas h(30, 22, kPanel);
    h.FillRoundedRect(0, 0, 40, 22, 4, Mix(kPanel, kFace, 0.7));
    PageGlyph(h, page, 8, 4, kAccent);
    SaveBmp(std::string("heading_") + names[page] + ".bmp", h);
  }
}

// Plain tiles behind labels drawn by the program.
void LabelTiles() {
  Canvas name(8, 20, kFace);
  SaveBmp("label_name.bmp", name);
  Canvas time(8, 18, Colour{22, 26, 31});
  SaveBmp("label_time.bmp", time);
  Canvas tip(8, 8, Colour{48, 56, 66});
  SaveBmp("tip.bmp", tip);
  SaveBmp("title_text.bmp", TitleTile(10, 22));
  SaveBmp("title_time.bmp", TitleTile(36, 22));
}

void SmallButtons() {
  Buttons("help", 24, 8, TitleRow, 6, [](Canvas& c, Colour ink, double o) {
    c.FillRing(12, 9.5 + o, 4.2, 2.6, ink, 200, 250);
    c.FillRoundedRect(11.2, 12 + o, 1.6, 3, 0.6, ink);
    c.FillShape([o](double x, double y) { return std::hypot(x - 12, y - 17.5 - o) <= 1.1; }, ink);
  });
}

// The backdrop under the visualiser's small view: a dark screen in a thin rim.
void VisualBack() {
  Canvas c(145, 95, kPanel);
  c.FillRoundedRect(0.5, 0.5, 144, 94, 6, kTrackDark);
  c.FillShape([](double x, double y) {
    bool outer = x >= 0.5 && y >= 0.5 && x <= 144.5 && y <= 94.5;
    bool inner = x >= 1.5 && y >= 1.5 && x <= 143.5 && y <= 93.5;
    return outer && !inner;
  }, kFace);
  SaveBmp("visual_back.bmp", c);
}

void MakeControls() {
  VisualBack();
  Meters();
  Slider("position.bmp", 250, 251, 14, kAccent);
  Slider("volume.bmp", 120, 121, 14, kAmber);
  Wheel("pitch.bmp", kAccent);
  Wheel("jog.bmp", kAmber);
  Splitter();
  Caps();
  LabelTiles();
  SmallButtons();
}

const Area area("controls", &MakeControls);

}  // namespace
}  // namespace skin
