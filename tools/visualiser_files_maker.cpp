// tg_visualiser_files: makes the visualiser's files in the staged program folder: the three
// palettes and three colour tables of its colour schemes, the punch mask of the small view, the
// brand picture, the level meter under the small view, and the pictures of the visualiser's own
// scene (frame, keys, sliders).
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <string>

#include "tools/skin_canvas.h"

namespace {

using skin::Canvas;
using skin::Colour;

std::string folder;
bool failed = false;

void Write(const std::string& name, const std::string& bytes) {
  if (!skin::WriteFile(folder + "/" + name, bytes)) {
    std::cerr << "cannot write " << folder << "/" << name << std::endl;
    failed = true;
  }
}

// --- Colours

Colour Ramp(const std::vector<Colour>& stops, double t) {
  t = std::clamp(t, 0.0, 1.0) * static_cast<double>(stops.size() - 1);
  const size_t i = std::min(static_cast<size_t>(t), stops.size() - 2);
  return skin::Mix(stops[i], stops[i + 1], t - static_cast<double>(i));
}

// A raw file of red, green, blue triples along the stops; cyclic tables come back to the start.
std::string Triples(const std::vector<Colour>& stops, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    const Colour c = Ramp(stops, static_cast<double>(i) / (count - 1));
    bytes += static_cast<char>(c.r);
    bytes += static_cast<char>(c.g);
    bytes += static_cast<char>(c.b);
  }
  return bytes;
}

void Palettes() {
  // 256 colours for the spectrum: from the quiet bottom to the loud top.
  Write("fab1.raw", Triples({{10, 30, 90}, {20, 110, 200}, {60, 200, 230}, {230, 250, 255}}, 256));
  Write("sunny.raw", Triples({{90, 10, 0}, {220, 80, 10}, {255, 190, 40}, {255, 250, 210}}, 256));
  Write("twilite.raw", Triples({{40, 0, 70}, {140, 30, 160}, {240, 90, 170}, {255, 220, 240}}, 256));
  // 4096 colours cycled one a frame by the scope: slow drifts through a family of hues.
  Write("fab2.raw", Triples({{255, 170, 40}, {255, 90, 30}, {250, 220, 80}, {255, 130, 60},
                             {255, 170, 40}}, 4096));
  Write("fab3.raw", Triples({{80, 200, 255}, {60, 255, 190}, {120, 140, 255}, {90, 230, 255},
                             {80, 200, 255}}, 4096));
  Write("fab4.raw", Triples({{230, 120, 255}, {255, 90, 170}, {160, 110, 255}, {255, 150, 210},
                             {230, 120, 255}}, 4096));
}

// --- The punch mask: the view's picture inside a rounded frame with a soft grey rim; the bottom
// rows stay open for the level meter drawn under the view.
constexpr int kViewWidth = 145, kViewHeight = 95, kMeterRows = 5;

double RoundedInside(double x, double y, double w, double h, double r) {
  const double dx = std::max({r - x, x - (w - r), 0.0});
  const double dy = std::max({r - y, y - (h - r), 0.0});
  return r - std::sqrt(dx * dx + dy * dy);  // > 0 inside, distance to the edge
}

void Mask() {
  Canvas mask(kViewWidth, kViewHeight);
  const double h = kViewHeight - kMeterRows - 1;
  mask.Paint([&](int x, int y) {
    const double d = RoundedInside(x + 0.5, y + 0.5, kViewWidth, h, 9);
    const double rim = 4.0;
    const auto v = static_cast<uint8_t>(std::clamp(d / rim, 0.0, 1.0) * 255);
    return Colour{v, v, v};
  });
  Write("GrauRandMaske.bmp", mask.BmpBytes());
}

// --- The brand picture: rings of sound around a note-like dot, blended lightly into frames.
void Brand() {
  Canvas brand(120, 80);
  const Colour warm{255, 170, 60}, cool{80, 200, 255};
  for (int k = 0; k < 4; ++k)
    brand.FillRing(60, 40, 34 - 8 * k, 31 - 8 * k, skin::Mix(warm, cool, k / 3.0), 60, 120);
  brand.FillRing(60, 40, 7, 0, {255, 245, 230});
  Write("wubo.bmp", brand.BmpBytes());
}

// --- A 5 x 7 pixel font for the labels of keys and panels.
const std::map<char, std::array<const char*, 7>>& Glyphs() {
  static const std::map<char, std::array<const char*, 7>> glyphs = {
      {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
      {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
      {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
      {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
      {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
      {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
      {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
      {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
      {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
      {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
      {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
      {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
      {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
      {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
      {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
      {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
      {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
      {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
      {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
  };
  return glyphs;
}

int TextWidth(const std::string& text) { return static_cast<int>(text.size()) * 6 - 1; }

void DrawText(Canvas& canvas, int x, int y, const std::string& text, Colour colour) {
  for (char ch : text) {
    auto it = Glyphs().find(ch);
    if (it != Glyphs().end())
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (it->second[row][col] == '#') canvas.Set(x + col, y + row, colour);
    x += 6;
  }
}

// --- The calm dark look of the skin
const Colour kPanel{26, 30, 36}, kWell{12, 13, 17}, kEdge{58, 64, 76}, kText{196, 202, 214};
const Colour kKeyUp{44, 49, 60}, kKeyDown{226, 150, 62}, kKeyTextDown{24, 20, 16};

void Key(const std::string& name, const std::string& label, int width) {
  for (bool down : {false, true}) {
    Canvas key(width, 24, kPanel);
    key.FillRoundedRect(0, 0, width, 24, 5, down ? kKeyDown : kEdge);
    key.FillRoundedRect(1, 1, width - 2, 22, 4, down ? kKeyDown : kKeyUp);
    DrawText(key, (width - TextWidth(label)) / 2, 8, label, down ? kKeyTextDown : kText);
    Write(name + (down ? "_down.bmp" : "_up.bmp"), key.BmpBytes());
  }
}

// The scene's panel: the view's frame, and the labels of the rows of keys and sliders.
void ScenePanel() {
  Canvas panel(732, 428, kPanel);
  panel.FillRoundedRect(0, 0, 732, 428, 8, kEdge);
  panel.FillRoundedRect(1, 1, 730, 426, 7, kPanel);
  panel.FillRoundedRect(12, 12, 328, 208, 6, kEdge);
  panel.FillRoundedRect(14, 14, 324, 204, 5, kWell);
  const std::pair<int, const char*> labels[] = {
      {24, "PACE"}, {54, "FADE"}, {240, "EFFECT"}, {290, "STYLE"}, {340, "COLOUR"},
  };
  for (auto [y, text] : labels) DrawText(panel, 356, y, text, kText);
  DrawText(panel, 16, 240, "PICTURES", kText);
  Write("anim_panel.bmp", panel.BmpBytes());
  Canvas list(320, 20, kPanel);
  list.FillRoundedRect(0, 0, 320, 20, 4, kWell);
  Write("anim_piclist.bmp", list.BmpBytes());
}

// A slider strip: one 200 x 12 frame per step of the slider's range (so that a value put on the
// slider reads back unchanged), the filled part growing from the left.
void SliderStrip(const std::string& name, int frames) {
  constexpr int kWidth = 200, kHeight = 12;
  Canvas strip(kWidth, kHeight * frames, kPanel);
  for (int f = 0; f < frames; ++f) {
    const int top = f * kHeight;
    strip.FillRoundedRect(0, top + 3, kWidth, 6, 3, kWell);
    const double fill = 6 + (kWidth - 12) * f / (frames - 1.0);
    strip.FillRoundedRect(0, top + 4, fill, 4, 2, kKeyDown);
    strip.FillRing(fill, top + 6, 5.5, 0, kText);
  }
  Write(name, strip.BmpBytes());
}

// A level meter strip: one frame per step, lit from the left, warm at the loud end.
void MeterStrip(const std::string& name, int width, int height, int frames) {
  Canvas strip(width, height * frames, kWell);
  for (int f = 0; f < frames; ++f)
    for (int x = 0; x < width * f / (frames - 1); ++x)
      for (int y = 0; y < height; ++y)
        strip.Set(x, f * height + y, Ramp({{60, 200, 230}, {120, 220, 140}, {255, 170, 60}},
                                          static_cast<double>(x) / width));
  Write(name, strip.BmpBytes());
}

void SceneKeys() {
  for (char c : std::string("0123456789QWERSDFTUAJBI")) Key(std::string("key_") + c, std::string(1, c), 28);
  Key("key_full", "FULL SCREEN", 88);
  Key("key_picadd", "ADD", 56);
  Key("key_picreset", "RESET", 56);
  Key("key_close", "CLOSE", 56);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tg_visualiser_files <folder>" << std::endl;
    return 2;
  }
  folder = argv[1];
  Palettes();
  Mask();
  Brand();
  ScenePanel();
  SliderStrip("anim_pace.bmp", 161);  // pace 0 to 1600 in steps of 10
  SliderStrip("anim_fade.bmp", 101);  // fade 0 to 100 percent
  SceneKeys();
  MeterStrip("meter_view.bmp", 145, 5, 30);
  return failed ? 1 : 0;
}
