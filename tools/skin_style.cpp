/*
 * Draws the text, button faces and mark that the picture areas share, and writes finished files
 * into one output folder. Area objects put their functions on a list during static initialisation,
 * and MakeEveryArea later runs them in that order. A failed write does not stop the run: it sets a
 * flag, never cleared, that AnyWriteFailed reports. The folder must be set before the first Save,
 * or files go to the current directory.
 */
#include "tools/skin_style.h"

#include <cmath>
#include <iostream>

#include "ui/bitmap_image.h"
#include "ui/font.h"
#include "ui/text_draw.h"

namespace skin {

namespace {

std::string outputFolder = ".";
bool writeFailed = false;

// The list is built on first call, because Area objects in other source files may register before
// this file's own globals are initialised.
std::vector<std::pair<const char*, void (*)()>>& Areas() {
  static std::vector<std::pair<const char*, void (*)()>> areas;
  return areas;
}

}  // namespace

void SetOutputFolder(const std::string& folder) { outputFolder = folder; }
bool AnyWriteFailed() { return writeFailed; }

void Save(const std::string& name, const std::string& bytes) {
  if (!WriteFile(outputFolder + "/" + name, bytes)) {
    std::cerr << "tg_skin: cannot write " << outputFolder << "/" << name << std::endl;
    writeFailed = true;
  }
}

void SaveBmp(const std::string& name, const Canvas& canvas) { Save(name, canvas.BmpBytes()); }

// Row 67, the bar's last, is the dark line; rows 0 to 66 blend by y / 67.
Colour TitleRow(int y) {
  return y >= kBarHeight - 1 ? kLine : Mix(kTitleTop, kTitleBottom, y / double(kBarHeight - 1));
}

Colour TransportRow(int y) {
  return y == 0 ? kLine : Mix(Colour{33, 38, 46}, Colour{24, 27, 33}, y / double(kTransportHeight - 1));
}

// The text code draws on a ui::BitmapImage, so the whole canvas is copied there and back on each
// call, with the bytes in blue, green, red order. Text thus blends with what is already drawn.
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

// stripTop is the button's top row within its strip: with 38, a button 24 high takes rows 38 to
// 61, so its edges match the strip around it. At rest the face is partly transparent and lets
// those colours through.
Canvas ButtonFace(int width, int height, int stripTop, const RowColour& row, State state,
                  double radius) {
  Canvas canvas(width, height);
  canvas.Paint([&](int, int y) { return row(stripTop + y); });
  Colour face = state == State::Over ? kFaceLight : state == State::Down ? kFaceDown : kFace;
  canvas.FillRoundedRect(1, 1, width - 2, height - 2, radius, face, state == State::Up ? 0.55 : 1.0);
  if (state == State::Down)
    canvas.FillRoundedRect(1, 1, width - 2, height - 2, radius, kAccent, 0.10);
  return canvas;
}

void Buttons(const std::string& name, int size, int stripTop, const RowColour& row, double radius,
             const Glyph& glyph) {
  for (const auto& s : kStates) {
    Canvas canvas = ButtonFace(size, size, stripTop, row, s.state, radius);
    Colour ink = s.state == State::Over ? kGlyphLight : s.state == State::Down ? kAccent : kGlyph;
    // The glyph moves by one pixel when pressed.
    glyph(canvas, ink, s.state == State::Down ? 1.0 : 0.0);
    SaveBmp(name + "_" + s.suffix + ".bmp", canvas);
  }
}

Points Shifted(Points points, double dx, double dy) {
  for (auto& [x, y] : points) x += dx, y += dy;
  return points;
}

// (nx, ny) is the line's normal, half the thickness long. From (0, 0) to (10, 0) with thickness 2
// it is (0, 1), giving corners (0, 1), (10, 1), (10, -1), (0, -1). The end points must differ, as
// their distance is the divisor.
Points Stroke(double x1, double y1, double x2, double y2, double thickness) {
  double len = std::hypot(x2 - x1, y2 - y1);
  double nx = -(y2 - y1) / len * thickness / 2, ny = (x2 - x1) / len * thickness / 2;
  return {{x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}};
}

void Mark(Canvas& canvas, double x, double y, double size) {
  canvas.FillShape(
      [=](double px, double py) {
        double u = (px - x) / size, v = (py - y) / size;  // 0..1 box
        // Turns the point into the leaf's own axes (0.8 and 0.6 are cosine and sine), where the
        // leaf is an ellipse with half-axes 0.4 and about 0.22.
        double a = (u - 0.55) * 0.8 + (v - 0.45) * 0.6, b = -(u - 0.55) * 0.6 + (v - 0.45) * 0.8;
        return a * a / 0.16 + b * b / 0.05 <= 1.0;
      },
      kAccent);
  // Drawn second so that the note lies over the leaf.
  canvas.FillShape(
      [=](double px, double py) {
        double u = (px - x) / size, v = (py - y) / size;
        return (std::hypot(u - 0.28, v - 0.78) < 0.16) || (u > 0.36 && u < 0.44 && v > 0.3 && v < 0.8);
      },
      kGlyphLight);
}

// Only the name's pointer is kept, so it must outlive the list, as a string literal does.
Area::Area(const char* name, void (*make)()) { Areas().emplace_back(name, make); }

void MakeEveryArea() {
  for (const auto& [name, make] : Areas()) make();
}

}  // namespace skin
