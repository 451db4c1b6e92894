// Anti-aliased text: white-on-black coverage drawn at four times the size (or at its own size),
// then turned into coloured pixels over a background.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

class BitmapImage;
class DrawingContext;
class Font;

// Program-wide switches: a caller sets them just before one drawing and clears both after it.
// TextCentring centres the lines in the maximum width (a drawing clears it itself when the text
// is wider); TextNoAntiAliasing draws at the font's own size with the threshold, whatever the
// height.
inline bool TextCentring = false;
inline bool TextNoAntiAliasing = false;

struct TextColour {
  uint8_t red = 255;
  uint8_t green = 255;
  uint8_t blue = 255;
  bool operator==(const TextColour&) const = default;
};

// Maps the mean coverage of a 4 x 4 block to the weight of the text colour.
using CoverageCurve = std::array<uint8_t, 256>;

// Entry i: 256 (9x^2 - 22x^3 + 22x^4 - 8x^5), x = i / 256, truncated.
CoverageCurve MakeCoverageCurve();

// The colour 0x00BBGGRR, red in the low byte.
TextColour TextColourFromValue(int value);

struct TextPaint {
  TextColour colour;
  const CoverageCurve* curve = nullptr;
};

// Draws the text white into the context's image with the context's font, in the rectangle
// (0, 0, width, height): from the top edge, broken only at the text's own line ends, each line
// centred while TextCentring is set. Nothing for an empty text or a context without image or font.
void DrawWhiteText(DrawingContext* context, const std::string& text, int width, int height);

// Every output pixel from the 4 x 4 block of the work image under it: the mean of the blocks'
// first bytes through the curve weighs the text colour against the output's own pixel.
void ReduceText(BitmapImage& output, const BitmapImage& work, const TextPaint& paint);

// Pixel for pixel: coverage above 100 gives the text colour, less blends by the coverage.
void BlendText(BitmapImage& output, const BitmapImage& work, TextColour colour);

// Row height for lists: "Testing" measured at four times the height (heights from 4 on),
// rounded up to a multiple of 4 and divided back.
int TextLineHeight(const Font& font);

// The part of the text's first line that can show in max_width pixels when drawn in the font:
// the characters that begin inside that width, none after a line break. It looks at no more of
// the text than that, so a long text costs what its visible part costs. Empty when max_width is
// not positive or the font has no handle.
std::string VisibleStart(const Font& font, std::string_view text, int max_width);

// Draws the text at (x, y) of target on a black maxW x maxH box (the whole output when either is
// -1); returns the text's width in pixels. Small fonts are coloured too (threshold blend).
int DrawTextOnBlack(BitmapImage& target, const TextPaint& paint, int x, int y, const Font& font,
                    const std::string& text, int max_width, int max_height);

// Draws the text at (x, y) of target over what it shows there, cut to maxW x maxH (not cut when
// either is -1); returns the text's width in pixels.
int DrawTextOver(BitmapImage& target, const TextPaint& paint, int x, int y, const Font& font,
                 const std::string& text, int max_width, int max_height);

}  // namespace ui
