#include "ui/text_draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/bitmap_image.h"
#include "ui/drawing_context.h"
#include "ui/font.h"
#include "ui/font_face.h"

namespace ui {
namespace {

constexpr int kSupersample = 4;       // fonts from this height on are drawn 4x and reduced
constexpr int kSupersampleFrom = 10;
constexpr int kThreshold = 100;       // coverage above it is solid text at scale 1

int RoundUp4(long long value) {
  return static_cast<int>(std::clamp<long long>((value + 3) & ~3LL, 0, 1 << 28));
}

// The text's coverage in a work image of the drawing's scale: its grey levels, or at scale 4
// the sums of its 4 x 4 blocks where those could be added glyph by glyph.
struct WorkText {
  int scale = 1;
  int result = 0;  // the text's width at its own size
  int width = 0, height = 0;  // of the work image, multiples of 4
  CoverageImage work;
  int shown = 1 << 28;  // columns of the output that can show; the sums stop there
  bool summed = false;
  int sum_columns = 0;
  std::vector<uint16_t> sums;  // sum_columns x height / 4 when summed
};

// Reads grey levels from either kind of work image: a coverage image, or the first byte of each
// pixel of a BGR image drawn white on black.
struct Levels {
  const uint8_t* pixels;
  size_t stride;
  int step;
  int width, height;
  const uint8_t* Row(int r) const { return pixels + static_cast<size_t>(r) * stride; }
};
Levels LevelsOf(const CoverageImage& work) {
  return {work.levels.data(), static_cast<size_t>(work.width), 1, work.width, work.height};
}
Levels LevelsOf(const BitmapImage& work) {
  return {work.Pixels(), static_cast<size_t>(work.Stride()), 3, work.Width(), work.Height()};
}

// Where text is coloured: width x height pixels of a BGR image, from its top-left on.
struct Pixels {
  uint8_t* origin;
  size_t stride;
  int width, height;
  uint8_t* Row(int r) const { return origin + static_cast<size_t>(r) * stride; }
};
// The part of the image's width x height rectangle at (x, y) that lies in it; (x, y) inside.
Pixels PixelsOf(BitmapImage& image, int x, int y, int width, int height) {
  return {image.Row(y) + static_cast<size_t>(x) * 3, static_cast<size_t>(image.Stride()),
          std::clamp(width, 0, image.Width() - x), std::clamp(height, 0, image.Height() - y)};
}
Pixels PixelsOf(BitmapImage& image) { return PixelsOf(image, 0, 0, image.Width(), image.Height()); }

template <int step>
void AddRow(uint16_t* sums, const uint8_t* levels, size_t count) {
  for (size_t i = 0; i < count; ++i) sums[i] = static_cast<uint16_t>(sums[i] + levels[i * step]);
}

// Colours rows of pixels from the sums of their 4 x 4 blocks: the mean through the curve weighs
// the text colour against each pixel. Made for one paint and row width.
class RowPainter {
 public:
  RowPainter(const TextPaint& paint, int columns)
      : curve_(paint.curve->data()), colour_(3 * static_cast<size_t>(columns)), weights_(colour_.size()) {
    for (size_t i = 0; i < colour_.size(); i += 3)
      colour_[i] = paint.colour.blue, colour_[i + 1] = paint.colour.green, colour_[i + 2] = paint.colour.red;
  }
  void Paint(uint8_t* d, const uint16_t* blocks, int columns) {
    uint8_t* w = weights_.data();
    for (int c = 0; c < columns; ++c) w[3 * c] = w[3 * c + 1] = w[3 * c + 2] = curve_[blocks[c] >> 4];
    // Byte by byte, which vectorises; weight 0 keeps the byte: (t * 0 + p * 256) >> 8 = p.
    const uint8_t* t = colour_.data();
    for (int i = 0; i < 3 * columns; ++i)
      d[i] = static_cast<uint8_t>((t[i] * w[i] + d[i] * (256 - w[i])) >> 8);
  }

 private:
  const uint8_t* curve_;
  std::vector<uint8_t> colour_;   // the text colour, blue, green, red per pixel
  std::vector<uint8_t> weights_;  // each pixel's weight, once per channel
};

void Reduce(const Pixels& output, const Levels& work, const TextPaint& paint) {
  const int columns = std::min(output.width, work.width / kSupersample);
  const int rows = std::min(output.height, work.height / kSupersample);
  std::vector<uint16_t> sums(static_cast<size_t>(columns) * kSupersample);
  std::vector<uint16_t> blocks(static_cast<size_t>(columns));
  RowPainter painter(paint, columns);
  for (int r = 0; r < rows; ++r) {
    // The four work rows summed per work column first, then four columns per output pixel.
    std::fill(sums.begin(), sums.end(), 0);
    for (int k = 0; k < kSupersample; ++k) {
      const uint8_t* w = work.Row(kSupersample * r + k);
      if (work.step == 1)
        AddRow<1>(sums.data(), w, sums.size());
      else
        AddRow<3>(sums.data(), w, sums.size());
    }
    for (int c = 0; c < columns; ++c) {
      const uint16_t* s = &sums[static_cast<size_t>(c) * kSupersample];
      blocks[c] = static_cast<uint16_t>(s[0] + s[1] + s[2] + s[3]);
    }
    painter.Paint(output.Row(r), blocks.data(), columns);
  }
}

void ReduceSums(const Pixels& output, const WorkText& text, const TextPaint& paint) {
  const int columns = text.sum_columns;
  const int rows = std::min(output.height, text.height / kSupersample);
  const int painted = std::min(output.width, columns);
  RowPainter painter(paint, painted);
  for (int r = 0; r < rows; ++r)
    painter.Paint(output.Row(r), text.sums.data() + static_cast<size_t>(r) * columns, painted);
}

void Blend(const Pixels& output, const Levels& work, TextColour colour) {
  const int columns = std::min(output.width, work.width);
  const int rows = std::min(output.height, work.height);
  const uint8_t t[3] = {colour.blue, colour.green, colour.red};
  for (int r = 0; r < rows; ++r) {
    uint8_t* d = output.Row(r);
    const uint8_t* w = work.Row(r);
    for (int c = 0; c < columns; ++c, d += 3, w += work.step) {
      const int v = w[0];
      for (int ch = 0; ch < 3; ++ch)
        d[ch] = v > kThreshold ? t[ch]
                               : static_cast<uint8_t>((t[ch] * v + d[ch] * (256 - v)) >> 8);
    }
  }
}

// The text's lines white into the coverage image, as DrawWhiteText lays them.
void DrawWhiteLevels(CoverageImage& work, const FontHandle& font,
                     const std::vector<std::u32string>& lines) {
  int top = 0;
  for (const std::u32string& line : lines) {
    const int left = TextCentring ? (work.width - font.LineWidth(line)) / 2 : 0;
    font.DrawLine(work, left, top, line, work.width, work.height);
    top += font.CellHeight();
  }
}

// A line at scale 4 summed glyph by glyph, without a work image; false where that cannot give
// the work image's sums.
bool SumLine(WorkText& out, const FontHandle& font, const std::u32string& line) {
  const int columns = std::clamp(out.shown, 0, out.width / kSupersample);
  const int rows = out.height / kSupersample;
  out.sums.assign(static_cast<size_t>(columns) * rows, 0);
  const int left = TextCentring ? (out.width - font.LineWidth(line)) / 2 : 0;
  out.sum_columns = columns;
  out.summed = font.AddLineBlockSums(out.sums, columns, rows, left, 0, line);
  return out.summed;
}

void DrawWork(WorkText& out, const Font& font, const std::string& text, int max_width) {
  Font temp = font.CopyDescription();
  temp.height *= out.scale;
  temp.Create();
  const FontHandle* handle = temp.Handle().get();
  const std::vector<std::u32string> lines = handle ? TextLines(text) : std::vector<std::u32string>();
  int width = 0, height = 0;
  if (handle) handle->Measure(lines, width, height);
  out.result = out.scale == kSupersample ? (width + 3) / 4 : width;
  const long long limit = max_width < 0 ? width : static_cast<long long>(max_width) * out.scale;
  long long work_width = std::min<long long>(width, limit);
  if (TextCentring) {
    if (width > limit) TextCentring = false;
    work_width = limit;
  }
  // As tall as the text, also when centring: only the width takes part in centring.
  out.width = RoundUp4(work_width);
  out.height = RoundUp4(height);
  if (!handle || text.empty() || out.width == 0 || out.height == 0) return;
  if (out.scale == kSupersample && lines.size() == 1 && SumLine(out, *handle, lines[0])) return;
  out.work.Allocate(out.width, out.height);
  DrawWhiteLevels(out.work, *handle, lines);
}

void Colour(const Pixels& output, const WorkText& text, const TextPaint& paint) {
  if (output.width <= 0 || output.height <= 0) return;
  if (text.summed) {
    if (paint.curve) ReduceSums(output, text, paint);
    return;
  }
  if (text.work.levels.empty()) return;
  if (text.scale != kSupersample) return Blend(output, LevelsOf(text.work), paint.colour);
  if (paint.curve) Reduce(output, LevelsOf(text.work), paint);
}

void Black(const Pixels& box) {
  for (int r = 0; r < box.height; ++r) std::memset(box.Row(r), 0, static_cast<size_t>(box.width) * 3);
}

int ScaleFor(const Font& font) {
  return font.height >= kSupersampleFrom && !TextNoAntiAliasing ? kSupersample : 1;
}

// The text coloured over a black box (on_black) or over the target's own pixels, cut to
// max_width x max_height (not cut when either is negative); returns the text's width.
int DrawTextAt(BitmapImage& target, const TextPaint& paint, int x, int y, const Font& font,
               const std::string& text, int max_width, int max_height, bool on_black) {
  WorkText text_image;
  text_image.scale = ScaleFor(font);
  text_image.shown = target.Width() - x;
  DrawWork(text_image, font, text, max_width);
  // Nothing is drawn unless (x, y) lies in the target; what lies outside it is cut.
  if (x < 0 || y < 0 || x >= target.Width() || y >= target.Height()) return text_image.result;
  const int width = text_image.width / text_image.scale, height = text_image.height / text_image.scale;
  const bool cut = max_width >= 0 && max_height >= 0;
  if (on_black) Black(PixelsOf(target, x, y, cut ? max_width : width, cut ? max_height : height));
  // Coloured in place over what the target shows (or the black box).
  Colour(PixelsOf(target, x, y, cut ? std::min(width, max_width) : width,
                  cut ? std::min(height, max_height) : height),
         text_image, paint);
  return text_image.result;
}

// The end of a piece of about `size` bytes from `at` that splits no character: before a byte
// that does not continue a sequence, or three continuing bytes on (no sequence is longer).
size_t PieceEnd(std::string_view text, size_t at, size_t size) {
  size_t end = std::min(text.size(), at + size);
  for (int k = 0; k < 3 && end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80; ++k)
    ++end;
  return end;
}

}  // namespace

CoverageCurve MakeCoverageCurve() {
  CoverageCurve curve{};
  for (int i = 0; i < 256; ++i) {
    const double x = i / 256.0;
    const double v = 256.0 * (9 * x * x - 22 * x * x * x + 22 * x * x * x * x - 8 * x * x * x * x * x);
    curve[i] = static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
  }
  return curve;
}

TextColour TextColourFromValue(int value) {
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
          static_cast<uint8_t>((value >> 16) & 0xFF)};
}

void DrawWhiteText(DrawingContext* context, const std::string& text, int width, int height) {
  if (!context || !context->Image() || !context->SelectedFont() || text.empty()) return;
  const FontHandle& font = *context->SelectedFont();
  int top = 0;
  for (const std::u32string& line : TextLines(text)) {
    const int left = TextCentring ? (width - font.LineWidth(line)) / 2 : 0;
    font.DrawLine(*context->Image(), left, top, line, width, height);
    top += font.CellHeight();
  }
}

void ReduceText(BitmapImage& output, const BitmapImage& work, const TextPaint& paint) {
  if (output.Empty() || work.Empty() || !paint.curve) return;
  Reduce(PixelsOf(output), LevelsOf(work), paint);
}

void BlendText(BitmapImage& output, const BitmapImage& work, TextColour colour) {
  if (output.Empty() || work.Empty()) return;
  Blend(PixelsOf(output), LevelsOf(work), colour);
}

int TextLineHeight(const Font& font) {
  Font temp = font.CopyDescription();
  const bool enlarged = temp.height >= 4;
  if (enlarged) temp.height *= 4;
  temp.Create();
  int width = 0, height = 0;
  temp.Measure("Testing", width, height);
  height = RoundUp4(height);
  return enlarged ? height / 4 : height;
}

std::string VisibleStart(const Font& font, std::string_view text, int max_width) {
  if (max_width <= 0) return {};
  const int scale = ScaleFor(font);
  Font temp = font.CopyDescription();
  temp.height *= scale;
  temp.Create();
  const FontHandle* handle = temp.Handle().get();
  if (!handle) return {};
  const long long limit = static_cast<long long>(max_width) * scale;
  // Characters that do not move the pen (marks) stack in one place: past this many no new one
  // can show.
  const long long most = limit + 64;
  constexpr size_t kPiece = 256;  // bytes decoded at a time
  std::string shown;
  long long pen = 0, count = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = PieceEnd(text, at, kPiece);
    for (char32_t c : DecodeText(text.substr(at, end - at))) {
      if (c == U'\n' || c == U'\r' || pen >= limit || count >= most) return shown;
      AppendUtf8(shown, c);
      pen += handle->LineWidth(std::u32string_view(&c, 1));
      ++count;
    }
    at = end;
  }
  return shown;
}

int DrawTextOnBlack(BitmapImage& target, const TextPaint& paint, int x, int y, const Font& font,
                    const std::string& text, int max_width, int max_height) {
  return DrawTextAt(target, paint, x, y, font, text, max_width, max_height, true);
}

int DrawTextOver(BitmapImage& target, const TextPaint& paint, int x, int y, const Font& font,
                 const std::string& text, int max_width, int max_height) {
  return DrawTextAt(target, paint, x, y, font, text, max_width, max_height, false);
}

}  // namespace ui
