// A font made ready for drawing: a FreeType face at a cell height, with its glyphs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ui {

class BitmapImage;

// What a font handle is made from (the drawing-relevant fields of a Font).
struct FontRequest {
  std::string face;  // family name; resolved through the platform's font lookup
  int height = 10;   // cell height in pixels (ascent + descent): the line height
  int weight = 400;  // 100..900; 600 and more is bold, made bold by hand when the face is not
  bool italic = false;
  bool underline = false;
  bool operator==(const FontRequest&) const = default;
};

// Grey levels of text, one byte per pixel: what text is drawn into before it is coloured.
struct CoverageImage {
  int width = 0, height = 0;
  std::vector<uint8_t> levels;  // height rows of width bytes, top row first
  void Allocate(int w, int h) {
    width = std::max(w, 0);
    height = std::max(h, 0);
    levels.assign(static_cast<size_t>(width) * height, 0);
  }
  uint8_t* Row(int r) { return levels.data() + static_cast<size_t>(r) * width; }
  const uint8_t* Row(int r) const { return levels.data() + static_cast<size_t>(r) * width; }
};

// Decodes UTF-8; a byte that starts no valid sequence is taken as a Latin-1 character, so that
// names written in an 8-bit code page still show.
std::u32string DecodeText(std::string_view text);
// Appends the character as UTF-8, which DecodeText reads back as that same character (also one
// it took from a lone byte).
void AppendUtf8(std::string& out, char32_t c);
// How many characters DecodeText has given out since the program started, in every thread:
// the measure of how much text the drawing decoded.
uint64_t CharactersDecoded();

// The line broken at its own line ends (LF, CR LF or a lone CR), decoded.
std::vector<std::u32string> TextLines(std::string_view text);

// Immutable once made; shared between the fonts and contexts that select it. Main thread only.
class FontHandle {
 public:
  // A handle for the request, shared with earlier requests of the same font; null when no font
  // file can be found or opened, or the height is not positive.
  static std::shared_ptr<const FontHandle> Make(const FontRequest& request);
  ~FontHandle();

  const FontRequest& Request() const { return request_; }
  int CellHeight() const { return request_.height; }
  int Ascent() const { return ascent_; }

  // Width in pixels of one line (whole-pixel advances, as the glyphs are laid).
  int LineWidth(std::u32string_view line) const;
  // Size of the lines: the widest line's width, one cell height per line.
  void Measure(const std::vector<std::u32string>& lines, int& width, int& height) const;
  // Draws one line white into the image, its cell's top-left at (x, y); coverage only ever
  // raises a pixel (white on whatever is there). Pixels outside the image, or outside the
  // clip_width x clip_height rectangle at its top-left, are skipped.
  void DrawLine(BitmapImage& image, int x, int y, std::u32string_view line, int clip_width,
                int clip_height) const;
  // The same into grey levels: what the image's three channels would each hold.
  void DrawLine(CoverageImage& image, int x, int y, std::u32string_view line, int clip_width,
                int clip_height) const;
  // What DrawLine into an empty columns*4 x rows*4 grey image, then summing each 4 x 4 block,
  // would give: adds the block sums to `sums` (rows of `columns`), from glyph sums cached per
  // phase where a glyph's ink meets no other's. False, adding nothing, for an underlined line.
  bool AddLineBlockSums(std::vector<uint16_t>& sums, int columns, int rows, int x, int y,
                        std::u32string_view line) const;

  // The 4 x 4 block sums of a glyph's coverage placed `phase` pixels right and down of a block
  // corner (phase x + 4 * phase y): columns x rows blocks.
  struct BlockSums {
    int columns = 0, rows = 0;
    std::vector<uint16_t> sums;
  };

  struct Face;  // an open FreeType face, shared by the handles of one font file

 private:
  struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> coverage;  // rows x width grey levels
    mutable std::array<BlockSums, 16> blocks;  // made on first use
    const BlockSums& BlocksAt(int phase_x, int phase_y) const;
  };
  // Whether the ink of glyph a at pen position 0 and glyph b at pen position dx of one line meets.
  bool InkMeets(char32_t a, const Glyph& ga, char32_t b, const Glyph& gb, int dx) const;
  FontHandle() = default;
  static std::shared_ptr<Face> OpenFace(const std::string& path, int index);
  // Scales the face so that its cell fills the requested height; false when FreeType refuses.
  bool SetCellHeight();
  const Glyph& GlyphFor(char32_t c) const;
  // Calls raise(left, top, width, rows, coverage, pitch) for each glyph and the underline.
  template <typename Raise>
  void LayLine(int x, int y, std::u32string_view line, Raise raise) const;

  FontRequest request_;
  std::shared_ptr<Face> face_;
  void* size_ = nullptr;  // the FreeType size object of this handle (FT_Size)
  int ascent_ = 0;
  bool embolden_ = false;
  bool oblique_ = false;
  int underline_top_ = 0;        // below the cell top
  int underline_thickness_ = 0;
  mutable std::unordered_map<char32_t, Glyph> glyphs_;
  mutable std::unordered_map<uint64_t, bool> ink_meets_;  // InkMeets by pair and distance
};

}  // namespace ui
