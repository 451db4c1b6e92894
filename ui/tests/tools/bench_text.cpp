// Times list rows of anti-aliased text drawn into a back buffer, as a list view draws them.
// Prints the time per row of the first pass (cold glyphs) and of the best of five passes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "ui/bitmap_image.h"
#include "ui/font.h"
#include "ui/window_surface.h"

namespace {

constexpr int kRows = 1000, kWidth = 600, kRowHeight = 18, kPasses = 5;

// Seconds for one pass of kRows rows; adds the text widths to total_width.
double DrawRows(ui::WindowSurface& surface, const ui::Font& font, long long& total_width) {
  ui::BitmapImage row;
  row.Allocate(kWidth, kRowHeight);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRows; ++i) {
    const std::string text = "Artist " + std::to_string(i % 97) + " - Title of song number " +
                             std::to_string(i) + ".mp3";
    row.Clear();
    total_width += surface.DrawTextInto(row, 20, 1, font, text, kWidth - 20, kRowHeight);
    surface.DrawBitmap(row, 0, (i * kRowHeight) % 380);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  ui::WindowSurface surface;
  surface.CreateBackBuffer(kWidth, 400);
  surface.SetTextColor(0x00E0E0E0);
  ui::Font font;
  font.height = 16;  // the list default: Arial 16
  font.Create();
  long long total_width = 0;
  const double first = DrawRows(surface, font, total_width);
  double best = first;
  for (int pass = 1; pass < kPasses; ++pass) best = std::min(best, DrawRows(surface, font, total_width));
  std::printf("%d rows of Arial 16, line height %d, mean text width %lld px: first pass %.1f us "
              "per row, best of %d passes %.1f us per row\n",
              kRows, surface.TextLineHeight(font), total_width / (kRows * kPasses),
              first * 1e6 / kRows, kPasses, best * 1e6 / kRows);
  return 0;
}
