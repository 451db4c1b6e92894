/*
 * Decodes UTF-8 into code points and draws lines of them with FreeType: white into a three-channel
 * image, as grey levels, or as sums over 4 x 4 pixel blocks. Make finds or builds one handle per
 * request. Handles of the same font file share an open face, but each has its own size object,
 * which must be active whenever the face is scaled or loads a glyph. Glyphs, their block sums and
 * the tests for touching ink are made on first use and kept in the handle, so the const methods
 * write to caches, without a lock.
 */
#include "ui/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/windows/font_lookup.h"
#include "platform/files/text_file.h"
#include "ui/bitmap_image.h"

namespace ui {

struct FontHandle::Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

namespace {

constexpr size_t kMaxCachedHandles = 128;

// Started once, on the first call. If FreeType fails to start, the null is kept and every later
// Make returns null.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

// Faces stay open for the life of the program: a skin uses a handful.
std::map<std::pair<std::string, int>, std::shared_ptr<FontHandle::Face>>& Faces() {
  static std::map<std::pair<std::string, int>, std::shared_ptr<FontHandle::Face>> faces;
  return faces;
}

using HandleKey = std::tuple<std::string, int, int, bool, bool>;

// Holds every field of the request: two requests that differ in a field left out here would be
// given the same handle.
HandleKey KeyOf(const FontRequest& r) { return {r.face, r.height, r.weight, r.italic, r.underline}; }

std::map<HandleKey, std::shared_ptr<const FontHandle>>& Handles() {
  static std::map<HandleKey, std::shared_ptr<const FontHandle>> handles;
  return handles;
}

// Length of the UTF-8 sequence starting at text[i] and its code point; 0 when invalid.
size_t Utf8Sequence(std::string_view text, size_t i, char32_t& out) {
  const auto b0 = static_cast<uint8_t>(text[i]);
  size_t length = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2
  // 82 AC gives 0x02, then 0x82, then 0x20AC.
  char32_t c = b0 & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = c << 6 | (b & 0x3F);
  }
  // The smallest code point that needs each length, indexed by length, so that overlong forms
  // fail: E0 82 80 decodes to 0x80, which is below 0x800. F4 90 80 80 gives 0x110000 and fails on
  // the upper limit.
  const char32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < min[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return length;
}

// Atomic because text may be decoded on several threads. Relaxed order is enough, as no other data
// is published through the count.
std::atomic<uint64_t> decoded{0};

}  // namespace

std::u32string DecodeText(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    // Length 0 stands for ASCII and for an invalid sequence alike; both take one byte as it is. In
    // E9 74 the E9 becomes U+00E9 and the 74 is then read on its own, so a bad start byte never
    // swallows what follows it.
    const size_t length = static_cast<uint8_t>(text[i]) < 0x80 ? 0 : Utf8Sequence(text, i, c);
    if (length == 0) {
      out.push_back(static_cast<uint8_t>(text[i++]));
    } else {
      out.push_back(c);
      i += length;
    }
  }
  decoded.fetch_add(out.size(), std::memory_order_relaxed);
  return out;
}

// Takes the shortest form that holds the character, since Utf8Sequence turns down longer ones:
// U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

uint64_t CharactersDecoded() { return decoded.load(std::memory_order_relaxed); }

std::vector<std::u32string> TextLines(std::string_view text) {
  std::vector<std::u32string> lines;
  for (const std::string& line : platform::SplitLines(text)) lines.push_back(DecodeText(line));
  return lines;
}

// The open face of a font file, opened on first use; null when FreeType cannot read it.
std::shared_ptr<FontHandle::Face> FontHandle::OpenFace(const std::string& path, int index) {
  // The lookup inserts an empty entry when there is none. A map's references survive other
  // insertions, but after the erase below this one dangles and must not be touched.
  std::shared_ptr<Face>& face = Faces()[{path, index}];
  if (face) return face;
  auto opened = std::make_shared<Face>();
  if (FT_New_Face(Library(), path.c_str(), index, &opened->face) != 0) {
    opened->face = nullptr;
    Faces().erase({path, index});
    return nullptr;
  }
  return face = opened;
}

bool FontHandle::SetCellHeight() {
  FT_Face ft = face_->face;
  // FT_Set_Char_Size changes the face's active size. Without this line it would rescale whichever
  // handle of the same face was used last.
  FT_Activate_Size(static_cast<FT_Size>(size_));
  // The cell (ascent + descent) fills the height, as the Windows metrics of the face define it.
  double ascender = ft->ascender, descender = -ft->descender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
      os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    ascender = os2->usWinAscent;
    descender = os2->usWinDescent;
  }
  // Without usable metrics the em square fills the cell, which also keeps the division below from
  // dividing by zero.
  if (ascender + descender <= 0) ascender = ft->units_per_EM, descender = 0;
  const double scale = request_.height / (ascender + descender);  // pixels per font unit
  // In 26.6 fixed point. For height 24, ascender 900, descender 300 and 1000 units per em, the
  // scale is 0.02, the em 1280 (20 pixels) and the ascent 18.
  const auto em = static_cast<FT_F26Dot6>(std::lround(scale * ft->units_per_EM * 64));
  // At 72 dpi a point is a pixel; width 0 means the same as the height.
  if (FT_Set_Char_Size(ft, 0, std::max<FT_F26Dot6>(em, 1), 72, 72) != 0) return false;
  ascent_ = static_cast<int>(std::lround(ascender * scale));
  // The font gives the middle of the underline, measured upwards from the baseline and so usually
  // negative. Continuing the example, position -100 and thickness 50 give a 1-pixel line whose top
  // is 20 pixels below the cell top.
  underline_thickness_ = std::max(1, static_cast<int>(std::lround(ft->underline_thickness * scale)));
  underline_top_ = ascent_ - static_cast<int>(std::lround(ft->underline_position * scale)) -
                   underline_thickness_ / 2;
  return true;
}

std::shared_ptr<const FontHandle> FontHandle::Make(const FontRequest& request) {
  if (request.height <= 0 || !Library()) return nullptr;
  auto& handles = Handles();
  // Only finished handles are stored, so a request that failed is looked up afresh the next time.
  if (auto found = handles.find(KeyOf(request)); found != handles.end()) return found->second;

  std::optional<platform::FontFile> file =
      platform::LookupFont(request.face, request.weight, request.italic);
  if (!file) return nullptr;
  std::shared_ptr<FontHandle> handle(new FontHandle());
  handle->request_ = request;
  handle->face_ = OpenFace(file->path, file->index);
  if (!handle->face_) return nullptr;
  FT_Size size = nullptr;
  if (FT_New_Size(handle->face_->face, &size) != 0) return nullptr;
  // Stored at once so that the destructor frees the size if scaling fails.
  handle->size_ = size;
  if (!handle->SetCellHeight()) return nullptr;
  // Bold and italic drawn by hand where the file's face is not.
  handle->embolden_ = request.weight >= 600 && file->weight < 600;
  handle->oblique_ = request.italic && !file->italic;

  // Dropping the whole cache frees only handles that nobody else holds. One still selected
  // somewhere lives on, and the next request for that font builds a second handle beside it.
  if (handles.size() >= kMaxCachedHandles) handles.clear();
  handles.emplace(KeyOf(request), handle);
  return handle;
}

FontHandle::~FontHandle() {
  // This runs before the members are destroyed, so the face is still open. FT_Done_Face frees the
  // sizes of its face, so the size has to go first.
  if (size_) FT_Done_Size(static_cast<FT_Size>(size_));
}

const FontHandle::Glyph& FontHandle::GlyphFor(char32_t c) const {
  if (auto found = glyphs_.find(c); found != glyphs_.end()) return found->second;
  // Stored before loading, so a character that fails is not tried again: it stays without ink, and
  // without an advance if even the load failed. References into an unordered_map outlast
  // rehashing, which callers rely on when they hold several glyphs at once.
  Glyph& glyph = glyphs_[c];
  FT_Face ft = face_->face;
  FT_Activate_Size(static_cast<FT_Size>(size_));
  if (FT_Load_Glyph(ft, FT_Get_Char_Index(ft, c), FT_LOAD_TARGET_LIGHT) != 0) return glyph;
  FT_GlyphSlot slot = ft->glyph;
  if (embolden_) FT_GlyphSlot_Embolden(slot);
  if (oblique_) FT_GlyphSlot_Oblique(slot);
  // Rounds 26.6 units to whole pixels: 480 (7.5 pixels) becomes 8. Read after emboldening, which
  // can widen the advance.
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
  for (int r = 0; r < glyph.rows; ++r) {
    // A negative pitch means the rows are stored bottom up: of 10 rows, the top one is read from
    // the tenth place. Copying row by row also drops any padding beyond the width.
    const unsigned char* row = bitmap.pitch >= 0
                                   ? bitmap.buffer + r * bitmap.pitch
                                   : bitmap.buffer + (glyph.rows - 1 - r) * -bitmap.pitch;
    std::copy(row, row + glyph.width, glyph.coverage.begin() + r * glyph.width);
  }
  return glyph;
}

const FontHandle::BlockSums& FontHandle::Glyph::BlocksAt(int phase_x, int phase_y) const {
  BlockSums& b = blocks[phase_x + 4 * phase_y];
  // Empty sums mean not made yet. Both phases must be 0 to 3, as they index the 16 slots.
  if (!b.sums.empty() || coverage.empty()) return b;
  // Rounded up to whole blocks: width 6 at phase 3 covers 3 columns, with pixel 0 in the first, 1
  // to 4 in the second and 5 in the third. A sum is at most 16 * 255 = 4080, well within 16 bits.
  b.columns = (phase_x + width + 3) / 4;
  b.rows = (phase_y + rows + 3) / 4;
  b.sums.assign(static_cast<size_t>(b.columns) * b.rows, 0);
  for (int r = 0; r < rows; ++r) {
    uint16_t* sum = b.sums.data() + static_cast<size_t>((phase_y + r) / 4) * b.columns;
    const uint8_t* level = coverage.data() + static_cast<size_t>(r) * width;
    for (int c = 0; c < width; ++c) sum[(phase_x + c) / 4] = static_cast<uint16_t>(sum[(phase_x + c) / 4] + level[c]);
  }
  return b;
}

bool FontHandle::InkMeets(char32_t a, const Glyph& ga, char32_t b, const Glyph& gb, int dx) const {
  // Both boxes are measured from a's pen position on the baseline with y growing downwards, hence
  // the negated tops.
  const int ax = ga.left, ay = -ga.top, bx = dx + gb.left, by = -gb.top;
  const int x0 = std::max(ax, bx), x1 = std::min(ax + ga.width, bx + gb.width);
  const int y0 = std::max(ay, by), y1 = std::min(ay + ga.rows, by + gb.rows);
  if (x0 >= x1 || y0 >= y1) return false;
  // The key packs 21 bits for each character and 22 for the distance. A pair that does not fit,
  // such as one with a negative distance, is tested each time and not cached, as its bits would
  // run into another key.
  const bool keyed = a < (1u << 21) && b < (1u << 21) && dx >= 0 && dx < (1 << 22);
  const uint64_t key = uint64_t{a} | uint64_t{b} << 21 | static_cast<uint64_t>(dx) << 42;
  if (keyed)
    if (auto found = ink_meets_.find(key); found != ink_meets_.end()) return found->second;
  bool meets = false;
  for (int y = y0; y < y1 && !meets; ++y) {
    const uint8_t* pa = ga.coverage.data() + static_cast<size_t>(y - ay) * ga.width + (x0 - ax);
    const uint8_t* pb = gb.coverage.data() + static_cast<size_t>(y - by) * gb.width + (x0 - bx);
    for (int x = 0; x < x1 - x0; ++x) meets |= pa[x] && pb[x];
  }
  if (keyed) ink_meets_.emplace(key, meets);
  return meets;
}

int FontHandle::LineWidth(std::u32string_view line) const {
  int width = 0;
  // The pen moves by these same advances when a line is laid, so ink that hangs over the last
  // advance is not counted.
  for (char32_t c : line) width += GlyphFor(c).advance;
  return width;
}

void FontHandle::Measure(const std::vector<std::u32string>& lines, int& width, int& height) const {
  width = 0;
  for (const auto& line : lines) width = std::max(width, LineWidth(line));
  height = static_cast<int>(lines.size()) * CellHeight();
}

template <typename Raise>
void FontHandle::LayLine(int x, int y, std::u32string_view line, Raise raise) const {
  int pen = x;
  for (char32_t c : line) {
    const Glyph& g = GlyphFor(c);
    if (!g.coverage.empty())
      raise(pen + g.left, y + ascent_ - g.top, g.width, g.rows, g.coverage.data(), g.width);
    pen += g.advance;
  }
  if (request_.underline) {
    // One full-strength row serves every row of the underline. Should the pen end left of x, the
    // row is empty and the negative width makes RaiseBlock draw nothing.
    const std::vector<uint8_t> solid(static_cast<size_t>(std::max(pen - x, 0)), 255);
    for (int r = 0; r < underline_thickness_; ++r)
      raise(x, y + underline_top_ + r, pen - x, 1, solid.data(), 0);
  }
}

namespace {

// Raises the pixels of a rows x width block at (left, top) of a raster with `channels` bytes
// per pixel to the coverage, clipped to right x bottom; every channel gets the same level.
template <int channels>
void RaiseBlock(uint8_t* pixels, int stride, int right, int bottom, int left, int top, int width,
                int rows, const uint8_t* coverage, int pitch) {
  // The part of the block inside the raster: left -3, width 10 and right 5 give columns 3 to 7,
  // which land on pixels 0 to 4.
  const int c0 = std::max(0, -left), c1 = std::min(width, right - left);
  const int r0 = std::max(0, -top), r1 = std::min(rows, bottom - top);
  for (int r = r0; r < r1; ++r) {
    uint8_t* p = pixels + static_cast<size_t>(top + r) * stride + (left + c0) * channels;
    const uint8_t* level = coverage + r * pitch + c0;
    if constexpr (channels == 1) {
      for (int c = 0; c < c1 - c0; ++c) p[c] = std::max(p[c], level[c]);  // vectorises
    } else {
      for (int c = c0; c < c1; ++c, p += channels, ++level)
        if (const uint8_t v = *level)
          for (int ch = 0; ch < channels; ++ch) p[ch] = std::max(p[ch], v);
    }
  }
}

// Adds the glyph's block sums, its bitmap's top-left at (left, top), to the columns x rows sums;
// blocks outside them are skipped.
void AddGlyphBlocks(std::vector<uint16_t>& sums, int columns, int rows, int left, int top,
                    const FontHandle::BlockSums& b, int phase_x, int phase_y) {
  // The phases must be left & 3 and top & 3, which makes the division exact for negative positions
  // too: left -5 has phase 3 and block -2, where a plain -5 / 4 would give -1.
  const int bx = (left - phase_x) / 4, by = (top - phase_y) / 4;
  const int c0 = std::max(0, -bx), c1 = std::min(b.columns, columns - bx);
  const int r0 = std::max(0, -by), r1 = std::min(b.rows, rows - by);
  for (int r = r0; r < r1; ++r) {
    uint16_t* d = sums.data() + static_cast<size_t>(by + r) * columns + bx;
    const uint16_t* s = b.sums.data() + static_cast<size_t>(r) * b.columns;
    for (int c = c0; c < c1; ++c) d[c] = static_cast<uint16_t>(d[c] + s[c]);  // vectorises
  }
}

// Glyphs whose ink meets are joined into one group (a union-find over the line's glyphs).
int GroupOf(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  // The walk also points each glyph it passes at its grandparent, which shortens later walks.
  return i;
}

// Adds the levels of a `width` x `height` grey image to the sums of the 4 x 4 blocks they fall
// in, its top-left at pixel (left, top) of the blocks; the image lies inside them.
void AddImageBlocks(std::vector<uint16_t>& sums, int columns, const std::vector<uint8_t>& image,
                    int width, int height, int left, int top) {
  for (int r = 0; r < height; ++r) {
    uint16_t* d = sums.data() + static_cast<size_t>((top + r) / 4) * columns;
    const uint8_t* level = image.data() + static_cast<size_t>(r) * width;
    for (int c = 0; c < width; ++c) d[(left + c) / 4] = static_cast<uint16_t>(d[(left + c) / 4] + level[c]);
  }
}

}  // namespace

bool FontHandle::AddLineBlockSums(std::vector<uint16_t>& sums, int columns, int rows, int x,
                                  int y, std::u32string_view line) const {
  // The underline can cross the glyphs' ink, and the cached sums know nothing of it.
  if (request_.underline) return false;
  // The glyphs with ink, with the furthest right any of them reaches up to each.
  struct Laid {
    char32_t c;
    const Glyph* glyph;
    int pen, left, top, reach;
  };
  std::vector<Laid> laid;
  std::vector<int> group;  // union-find parents: glyphs whose ink meets share a group
  laid.reserve(line.size());
  group.reserve(line.size());
  bool meeting = false;
  int pen = x;
  for (char32_t c : line) {
    const Glyph& g = GlyphFor(c);
    if (!g.coverage.empty()) {
      const int i = static_cast<int>(laid.size()), left = pen + g.left;
      group.push_back(i);
      // Reach is a running maximum and never falls along the list, so the first glyph that does
      // not reach past this one's left edge ends the search. A glyph that meets several earlier
      // ones merges all their groups.
      for (int j = i - 1; j >= 0 && laid[j].reach > left; --j)
        if (InkMeets(laid[j].c, *laid[j].glyph, c, g, pen - laid[j].pen)) {
          group[GroupOf(group, j)] = GroupOf(group, i);
          meeting = true;
        }
      laid.push_back({c, &g, pen, left, y + ascent_ - g.top,
                      std::max(left + g.width, i == 0 ? left : laid.back().reach)});
    }
    pen += g.advance;
  }
  // Each group's glyphs as a list from its first glyph on: head by group, next by glyph.
  const int count = static_cast<int>(laid.size());
  std::vector<int> head(meeting ? count : 0, -1), next(meeting ? count : 0, -1);
  // Going backwards leaves each list in line order. If of glyphs 0, 1 and 2 only the last two
  // meet, their root is 2, head[2] is 1 and next[1] is 2; glyph 0 heads a list of its own.
  for (int i = count - 1; meeting && i >= 0; --i) {
    const int root = GroupOf(group, i);
    next[i] = head[root];
    head[root] = i;
  }
  // A glyph alone adds its cached sums; a group is drawn into a grey image of its own, as the
  // line's image keeps the maximum where ink meets, and that image's sums are added.
  std::vector<uint8_t> image;
  for (int i = 0; i < count; ++i) {
    const Laid& l = laid[i];
    // Without any meeting ink, head and next are empty, so meeting has to be tested first.
    if (!meeting || (head[GroupOf(group, i)] == i && next[i] < 0)) {
      const int phase_x = l.left & 3, phase_y = l.top & 3;
      AddGlyphBlocks(sums, columns, rows, l.left, l.top, l.glyph->BlocksAt(phase_x, phase_y),
                     phase_x, phase_y);
      continue;
    }
    if (head[GroupOf(group, i)] != i) continue;  // added with its group's first glyph
    // Starts inside out, so the first glyph's edges replace these values unless they lie beyond
    // the blocks.
    int x0 = 4 * columns, y0 = 4 * rows, x1 = 0, y1 = 0;
    for (int k = i; k >= 0; k = next[k]) {
      x0 = std::min(x0, laid[k].left), x1 = std::max(x1, laid[k].left + laid[k].glyph->width);
      y0 = std::min(y0, laid[k].top), y1 = std::max(y1, laid[k].top + laid[k].glyph->rows);
    }
    // The group's box, cut to the blocks.
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    // The cut is required: AddImageBlocks checks no bounds and would write outside the sums.
    x1 = std::min(4 * columns, x1), y1 = std::min(4 * rows, y1);
    if (x0 >= x1 || y0 >= y1) continue;
    image.assign(static_cast<size_t>(x1 - x0) * (y1 - y0), 0);
    for (int k = i; k >= 0; k = next[k]) {
      const Glyph& g = *laid[k].glyph;
      // Positions are relative to the cut box, so a glyph may start at a negative one; RaiseBlock
      // clips it.
      RaiseBlock<1>(image.data(), x1 - x0, x1 - x0, y1 - y0, laid[k].left - x0, laid[k].top - y0,
                    g.width, g.rows, g.coverage.data(), g.width);
    }
    AddImageBlocks(sums, columns, image, x1 - x0, y1 - y0, x0, y0);
  }
  return true;
}

void FontHandle::DrawLine(BitmapImage& image, int x, int y, std::u32string_view line,
                          int clip_width, int clip_height) const {
  if (image.Empty()) return;
  // The clip only limits which pixels are raised; it does not move the text. A clip of zero or
  // less draws nothing.
  const int right = std::min(image.Width(), clip_width);
  const int bottom = std::min(image.Height(), clip_height);
  LayLine(x, y, line, [&](int left, int top, int width, int rows, const uint8_t* cov, int pitch) {
    RaiseBlock<3>(image.Pixels(), image.Stride(), right, bottom, left, top, width, rows, cov, pitch);
  });
}

void FontHandle::DrawLine(CoverageImage& image, int x, int y, std::u32string_view line,
                          int clip_width, int clip_height) const {
  if (image.levels.empty()) return;
  const int right = std::min(image.width, clip_width);
  const int bottom = std::min(image.height, clip_height);
  LayLine(x, y, line, [&](int left, int top, int width, int rows, const uint8_t* cov, int pitch) {
    RaiseBlock<1>(image.levels.data(), image.width, right, bottom, left, top, width, rows, cov, pitch);
  });
}

}  // namespace ui
