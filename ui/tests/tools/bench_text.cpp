// Times list rows of anti-aliased text drawn into a back buffer, as a list view draws them,
// beside the plain way: FreeType glyphs rendered once at the row's size, cached, and blended
// into the same row. Prints the time per row of the first pass (cold glyphs) and of the best of
// five passes for both. `bench_text ours N` or `bench_text plain N` draws N rows one way only,
// for timing whole processes side by side (scripts/bench-pair).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <vector>

#include "platform/windows/font_lookup.h"
#include "ui/bitmap_image.h"
#include "ui/font.h"
#include "ui/window_surface.h"

namespace {

constexpr int kRows = 1000, kWidth = 600, kRowHeight = 18, kPasses = 5;

// Seconds for one pass of `rows` rows, each text drawn into the row by draw(row, text).
template <typename Draw>
double TimeRows(ui::WindowSurface& surface, int rows, const Draw& draw) {
  ui::BitmapImage row;
  row.Allocate(kWidth, kRowHeight);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rows; ++i) {
    const std::string text = "Artist " + std::to_string(i % 97) + " - Title of song number " +
                             std::to_string(i) + ".mp3";
    row.Clear();
    draw(row, text);
    surface.DrawBitmap(row, 0, (i * kRowHeight) % 380);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our way; adds the text widths to total_width.
double DrawRows(ui::WindowSurface& surface, const ui::Font& font, long long& total_width,
                int rows = kRows) {
  return TimeRows(surface, rows, [&](ui::BitmapImage& row, const std::string& text) {
    total_width += surface.DrawTextInto(row, 20, 1, font, text, kWidth - 20, kRowHeight);
  });
}

// The plain way: one FreeType face at the row's pixel size, glyph coverage cached by character,
// blended over the row in the text colour.
class PlainRows {
 public:
  bool Open(int pixels) {
    auto file = platform::LookupFont("Arial", 400, false);
    if (!file || FT_Init_FreeType(&library_) != 0 ||
        FT_New_Face(library_, file->path.c_str(), file->index, &face_) != 0)
      return false;
    return FT_Set_Pixel_Sizes(face_, 0, pixels) == 0;
  }
  ~PlainRows() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  // Draws the text into the row (BGR), gives its width.
  int Draw(ui::BitmapImage& row, int x, const std::string& text) {
    const int baseline = static_cast<int>(face_->size->metrics.ascender >> 6);
    for (unsigned char c : text) {
      const Glyph& g = GlyphFor(c);
      for (int r = 0; r < g.rows; ++r) {
        const int y = baseline - g.top + r;
        if (y < 0 || y >= row.Height()) continue;
        uint8_t* d = row.Row(y);
        for (int k = 0; k < g.width; ++k) {
          const int px = x + g.left + k;
          const int v = g.coverage[static_cast<size_t>(r) * g.width + k];
          if (px < 0 || px >= row.Width() || v == 0) continue;
          for (int ch = 0; ch < 3; ++ch) d[3 * px + ch] = static_cast<uint8_t>((0xE0 * v + d[3 * px + ch] * (256 - v)) >> 8);
        }
      }
      x += g.advance;
    }
    return x;
  }

 private:
  struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> coverage;
  };
  const Glyph& GlyphFor(unsigned char c) {
    auto found = glyphs_.find(c);
    if (found != glyphs_.end()) return found->second;
    Glyph g;
    if (FT_Load_Char(face_, c, FT_LOAD_RENDER) == 0) {
      const FT_GlyphSlot slot = face_->glyph;
      g.left = slot->bitmap_left, g.top = slot->bitmap_top;
      g.width = static_cast<int>(slot->bitmap.width), g.rows = static_cast<int>(slot->bitmap.rows);
      g.advance = static_cast<int>(slot->advance.x >> 6);
      for (int r = 0; r < g.rows; ++r)
        for (int k = 0; k < g.width; ++k) g.coverage.push_back(slot->bitmap.buffer[r * slot->bitmap.pitch + k]);
    }
    return glyphs_.emplace(c, std::move(g)).first->second;
  }
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::map<unsigned char, Glyph> glyphs_;
};

double DrawPlainRows(ui::WindowSurface& surface, PlainRows& plain, int rows = kRows) {
  return TimeRows(surface, rows,
                  [&](ui::BitmapImage& row, const std::string& text) { plain.Draw(row, 20, text); });
}

}  // namespace

// One way only, for whole-process timing.
int DrawOneWay(ui::WindowSurface& surface, const ui::Font& font, const std::string& way, int rows) {
  double seconds = 0;
  if (way == "ours") {
    long long total_width = 0;
    seconds = DrawRows(surface, font, total_width, rows);
  } else {
    PlainRows plain;
    if (!plain.Open(font.height)) return 1;
    seconds = DrawPlainRows(surface, plain, rows);
  }
  std::printf("%s: %d rows, %.2f us per row\n", way.c_str(), rows, seconds * 1e6 / rows);
  return 0;
}

int main(int argc, char** argv) {
  ui::WindowSurface surface;
  surface.CreateBackBuffer(kWidth, 400);
  surface.SetTextColor(0x00E0E0E0);
  ui::Font font;
  font.height = 16;  // the list default: Arial 16
  font.Create();
  if (argc == 3 && (std::string(argv[1]) == "ours" || std::string(argv[1]) == "plain"))
    return DrawOneWay(surface, font, argv[1], std::max(1, std::atoi(argv[2])));
  if (argc != 1) {
    std::fprintf(stderr, "usage: bench_text [ours|plain ROWS]\n");
    return 2;
  }
  long long total_width = 0;
  const double first = DrawRows(surface, font, total_width);
  double best = first;
  for (int pass = 1; pass < kPasses; ++pass) best = std::min(best, DrawRows(surface, font, total_width));
  std::printf("%d rows of Arial 16, line height %d, mean text width %lld px: first pass %.1f us "
              "per row, best of %d passes %.1f us per row\n",
              kRows, surface.TextLineHeight(font), total_width / (kRows * kPasses),
              first * 1e6 / kRows, kPasses, best * 1e6 / kRows);
  PlainRows plain;
  if (!plain.Open(font.height)) {
    std::printf("plain FreeType: no font\n");
    return 1;
  }
  const double plainFirst = DrawPlainRows(surface, plain);
  double plainBest = plainFirst;
  for (int pass = 1; pass < kPasses; ++pass) plainBest = std::min(plainBest, DrawPlainRows(surface, plain));
  std::printf("plain FreeType, cached glyphs, same rows: first pass %.1f us per row, best %.1f us "
              "per row; ratio %.2f\n", plainFirst * 1e6 / kRows, plainBest * 1e6 / kRows,
              best / plainBest);
  return 0;
}
