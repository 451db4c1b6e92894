// Makes the pictures, window shape, cursor and sounds of the shipped skin into a folder:
//   tg_skin <folder>
// One calm dark look: slate greys, one muted teal accent, soft rounded faces.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "tools/skin_canvas.h"
#include "ui/bitmap_image.h"
#include "ui/font.h"
#include "ui/text_draw.h"

namespace {

using skin::Canvas;
using skin::Colour;
using skin::Mix;

const Colour kBackground{21, 24, 29};
const Colour kPanel{26, 30, 36};
const Colour kTitleTop{40, 46, 55};
const Colour kTitleBottom{29, 33, 40};
const Colour kLine{12, 14, 17};
const Colour kGlyph{150, 160, 172};
const Colour kGlyphLight{222, 228, 234};
const Colour kAccent{92, 194, 181};
const Colour kFace{44, 50, 60};
const Colour kFaceLight{56, 64, 76};
const Colour kFaceDown{22, 26, 31};

constexpr int kBarHeight = 68;  // the mover strip of the title bar is 68 rows high
constexpr double kPi = 3.14159265358979323846;

std::string folder;
bool failed = false;

void Save(const std::string& name, const std::string& bytes) {
  if (!skin::WriteFile(folder + "/" + name, bytes)) {
    std::cerr << "tg_skin: cannot write " << folder << "/" << name << std::endl;
    failed = true;
  }
}

void SaveBmp(const std::string& name, const Canvas& canvas) { Save(name, canvas.BmpBytes()); }

Colour TitleRow(int y) {
  return y >= kBarHeight - 1 ? kLine : Mix(kTitleTop, kTitleBottom, y / double(kBarHeight - 1));
}

Colour TransportRow(int y) {
  return y == 0 ? kLine : Mix(Colour{33, 38, 46}, Colour{24, 27, 33}, y / double(kBarHeight - 1));
}

// Anti-aliased text in a face the font lookup knows; returns the text's width.
int Text(Canvas& canvas, int x, int y, const std::string& face, int size, Colour colour,
         const std::string& text) {
  ui::BitmapImage image;
  image.Allocate(canvas.Width(), canvas.Height());
  for (int py = 0; py < canvas.Height(); ++py)
    for (int px = 0; px < canvas.Width(); ++px) {
      Colour c = canvas.At(px, py);
      uint8_t* p = image.Row(py) + 3 * px;
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
  ui::Font font;
  font.face_name = face;
  font.height = size;
  font.Create();
  static const ui::CoverageCurve curve = ui::MakeCoverageCurve();
  ui::TextPaint paint{ui::TextColour{colour.r, colour.g, colour.b}, &curve};
  int width = ui::DrawTextOver(image, paint, x, y, font, text, -1, -1);
  for (int py = 0; py < canvas.Height(); ++py)
    for (int px = 0; px < canvas.Width(); ++px) {
      const uint8_t* p = image.Row(py) + 3 * px;
      canvas.Set(px, py, {p[2], p[1], p[0]});
    }
  return width;
}

int TextWidth(const std::string& face, int size, const std::string& text) {
  ui::Font font;
  font.face_name = face;
  font.height = size;
  font.Create();
  int width = 0, height = 0;
  font.Measure(text, width, height);
  return width;
}

// --- Backgrounds ---

void Backgrounds() {
  Canvas back(32, 32, kBackground);
  back.Set(15, 15, Mix(kBackground, kGlyph, 0.06));
  SaveBmp("background.bmp", back);
  Canvas title(16, kBarHeight);
  title.Paint([](int, int y) { return TitleRow(y); });
  SaveBmp("titlebar.bmp", title);
  Canvas panel(32, 32, kPanel);
  SaveBmp("panel.bmp", panel);
  Canvas transport(16, kBarHeight);
  transport.Paint([](int, int y) { return TransportRow(y); });
  SaveBmp("transport.bmp", transport);
}

// A leaf over a note stem: the program's mark.
void Mark(Canvas& canvas, double x, double y, double size) {
  canvas.FillShape(
      [=](double px, double py) {
        double u = (px - x) / size, v = (py - y) / size;  // 0..1 box
        double a = (u - 0.55) * 0.8 + (v - 0.45) * 0.6, b = -(u - 0.55) * 0.6 + (v - 0.45) * 0.8;
        return a * a / 0.16 + b * b / 0.05 <= 1.0;
      },
      kAccent);
  canvas.FillShape(
      [=](double px, double py) {
        double u = (px - x) / size, v = (py - y) / size;
        return (std::hypot(u - 0.28, v - 0.78) < 0.16) || (u > 0.36 && u < 0.44 && v > 0.3 && v < 0.8);
      },
      kGlyphLight);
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

// --- Buttons: one picture per state on the strip's own colours ---

enum class State { Up, Over, Down };
const struct {
  State state;
  const char* suffix;
} kStates[] = {{State::Up, "up"}, {State::Over, "over"}, {State::Down, "down"}};

using Glyph = std::function<void(Canvas&, Colour, double offset)>;

Canvas ButtonFace(int size, int stripTop, Colour (*row)(int), State state, double radius) {
  Canvas canvas(size, size);
  canvas.Paint([&](int, int y) { return row(stripTop + y); });
  Colour face = state == State::Over ? kFaceLight : state == State::Down ? kFaceDown : kFace;
  canvas.FillRoundedRect(1, 1, size - 2, size - 2, radius, face, state == State::Up ? 0.55 : 1.0);
  if (state == State::Down)
    canvas.FillRoundedRect(1, 1, size - 2, size - 2, radius, kAccent, 0.10);
  return canvas;
}

void Buttons(const std::string& name, int size, int stripTop, Colour (*row)(int), double radius,
             const Glyph& glyph) {
  for (const auto& s : kStates) {
    Canvas canvas = ButtonFace(size, stripTop, row, s.state, radius);
    Colour ink = s.state == State::Over ? kGlyphLight : s.state == State::Down ? kAccent : kGlyph;
    glyph(canvas, ink, s.state == State::Down ? 1.0 : 0.0);
    SaveBmp(name + "_" + s.suffix + ".bmp", canvas);
  }
}

using Points = std::vector<std::pair<double, double>>;

Points Shifted(Points points, double dx, double dy) {
  for (auto& [x, y] : points) x += dx, y += dy;
  return points;
}

// A bar of the given thickness from (x1, y1) to (x2, y2).
Points Stroke(double x1, double y1, double x2, double y2, double thickness) {
  double len = std::hypot(x2 - x1, y2 - y1);
  double nx = -(y2 - y1) / len * thickness / 2, ny = (x2 - x1) / len * thickness / 2;
  return {{x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}};
}

void TitleButtons() {
  const int top = 22;  // the buttons' row in the title bar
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

void TransportButtons() {
  const int top = 14;  // rows of the transport strip under the buttons
  Buttons("play", 40, top, TransportRow, 9, [](Canvas& c, Colour ink, double o) {
    c.FillPolygon(Shifted({{15, 11}, {15, 29}, {29.5, 20}}, 0, o), ink);
  });
  Buttons("stop", 40, top, TransportRow, 9, [](Canvas& c, Colour ink, double o) {
    c.FillRoundedRect(13, 13 + o, 14, 14, 2, ink);
  });
  Buttons("back", 40, top, TransportRow, 9, [](Canvas& c, Colour ink, double o) {
    c.FillRoundedRect(11, 13 + o, 2.5, 14, 1, ink);
    c.FillPolygon(Shifted({{21, 13}, {21, 27}, {13.5, 20}}, 0, o), ink);
    c.FillPolygon(Shifted({{29, 13}, {29, 27}, {21.5, 20}}, 0, o), ink);
  });
  Buttons("forward", 40, top, TransportRow, 9, [](Canvas& c, Colour ink, double o) {
    c.FillRoundedRect(26.5, 13 + o, 2.5, 14, 1, ink);
    c.FillPolygon(Shifted({{19, 13}, {19, 27}, {26.5, 20}}, 0, o), ink);
    c.FillPolygon(Shifted({{11, 13}, {11, 27}, {18.5, 20}}, 0, o), ink);
  });
  Buttons("loop", 40, top, TransportRow, 9, [](Canvas& c, Colour ink, double o) {
    c.FillRing(20, 20 + o, 9.5, 7, ink, 35, 75);
    // The arrow head at the gap's start, pointing along the ring.
    double a = 35 * kPi / 180, x = 20 + 8.25 * std::cos(a), y = 20 + o - 8.25 * std::sin(a);
    c.FillPolygon({{x - 4.5, y - 1.5}, {x + 3.5, y - 4.5}, {x + 1.5, y + 4}}, ink);
  });
}

// --- Start-up and about pictures ---

Canvas PicturePanel(int width, int height) {
  Canvas canvas(width, height);
  canvas.Paint([&](int x, int y) {
    double t = (y / double(height)) * 0.8 + (x / double(width)) * 0.2;
    return Mix(Colour{36, 42, 51}, Colour{18, 21, 26}, t);
  });
  canvas.FillShape([&](double x, double y) {
    bool outer = x >= 0 && y >= 0 && x <= width && y <= height;
    bool inner = x >= 1 && y >= 1 && x <= width - 1 && y <= height - 1;
    return outer && !inner;
  }, Mix(kAccent, kBackground, 0.55));
  return canvas;
}

void Wordmark(Canvas& canvas, int y, int size) {
  int width = TextWidth("DejaVu Sans", size, "tunegarden") + size + 10;
  int x = (canvas.Width() - width) / 2;
  Mark(canvas, x, y + size * 0.05, size * 1.1);
  x += size + 10;
  x += Text(canvas, x, y, "DejaVu Sans", size, kGlyphLight, "tune");
  Text(canvas, x, y, "DejaVu Sans", size, kAccent, "garden");
}

void Pictures() {
  Canvas startup = PicturePanel(420, 220);
  Wordmark(startup, 58, 40);
  std::string subtitle = "music station";
  Text(startup, (420 - TextWidth("DejaVu Sans", 16, subtitle)) / 2, 116, "DejaVu Sans", 16,
       kGlyph, subtitle);
  SaveBmp("startup.bmp", startup);

  Canvas about = PicturePanel(420, 220);
  Wordmark(about, 28, 32);
  SaveBmp("impressum.bmp", about);
}

// --- Shape, cursor, sounds ---

void Shape() { Save("mainscreen.rgn", skin::RegionBytes(skin::RoundedOutline(750, 540, 12))); }

void MoveCursor() {
  const int size = 32;
  Points arrow;  // four arrows around the centre, as one outline
  const double c = 16, arm = 3, head = 7, reach = 14, neck = 9;
  for (int k = 0; k < 4; ++k) {
    auto turn = [k, c](double u, double v) -> std::pair<double, double> {
      for (int i = 0; i < k; ++i) std::tie(u, v) = std::make_pair(-v, u);
      return {c + u, c + v};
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
      bool inner = skin::InsidePolygon(arrow, px, py);
      bool rim = false;
      for (double dy = -1; dy <= 1 && !rim; ++dy)
        for (double dx = -1; dx <= 1 && !rim; ++dx) rim = skin::InsidePolygon(arrow, px + dx, py + dy);
      if (inner) argb[y * size + x] = 0xFFEEF2F5;
      else if (rim) argb[y * size + x] = 0xFF101214;
    }
  Save("move.cur", skin::CursorBytes(argb, size, 16, 16));
}

// Soft bell tones: a quick rise, then a long decay.
std::vector<double> Tones(const std::vector<std::pair<double, double>>& notes, double seconds) {
  std::vector<double> samples(static_cast<size_t>(seconds * 44100), 0.0);
  for (auto [frequency, start] : notes)
    for (size_t i = static_cast<size_t>(start * 44100); i < samples.size(); ++i) {
      double t = i / 44100.0 - start;
      double envelope = std::min(1.0, t / 0.01) * std::exp(-t * 4.0);
      samples[i] += 0.22 * envelope *
                    (std::sin(2 * kPi * frequency * t) + 0.25 * std::sin(4 * kPi * frequency * t));
    }
  return samples;
}

void Sounds() {
  Save("startup.wav", skin::WavBytes(Tones({{659.25, 0.0}, {987.77, 0.16}}, 1.1)));
  Save("impressum.wav", skin::WavBytes(Tones({{783.99, 0.0}}, 0.7)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tg_skin <folder>" << std::endl;
    return 2;
  }
  folder = argv[1];
  Backgrounds();
  Logo();
  TitleButtons();
  TransportButtons();
  Pictures();
  Shape();
  MoveCursor();
  Sounds();
  return failed ? 1 : 0;
}
