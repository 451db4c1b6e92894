/*
 * Turns cursor file bytes into a CursorShape of ARGB frames with hotspots and durations.
 * ParseCursor looks at the leading tags: RIFF/ACON data goes to ReadAnimated, which walks the
 * chunks and passes each icon chunk to ReadIconFile; other data goes to ReadIconFile directly.
 * ReadIconFile picks one directory entry and ReadDib decodes its pixels. All of them share a
 * Reader over the caller's bytes, which must outlive the parse.
 */
#include "platform/windows/cursor_file.h"
#include "platform/places/places.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace platform {
namespace {

constexpr size_t kMaxSide = 256;

// U8, U16 and U32 do not check their offset, so Has must cover the range first. Has subtracts
// rather than adds, so a huge count cannot wrap round and pass.
struct Reader {
  const std::vector<uint8_t>& bytes;
  bool Has(size_t offset, size_t count) const {
    return offset <= bytes.size() && count <= bytes.size() - offset;
  }
  uint32_t U8(size_t o) const { return bytes[o]; }
  // Little endian: the bytes 34 12 read as 0x1234.
  uint32_t U16(size_t o) const { return bytes[o] | bytes[o + 1] << 8; }
  uint32_t U32(size_t o) const { return U16(o) | U16(o + 2) << 16; }
};

// One DIB image of an icon directory entry: colour rows, then the AND mask, both bottom up.
std::optional<CursorFrame> ReadDib(const Reader& r, size_t at, size_t size, int hotX, int hotY) {
  if (!r.Has(at, 40) || size < 40 || !r.Has(at, size)) return std::nullopt;
  uint32_t headerSize = r.U32(at);
  int32_t width = static_cast<int32_t>(r.U32(at + 4));
  int32_t doubleHeight = static_cast<int32_t>(r.U32(at + 8));
  uint32_t bits = r.U16(at + 14), compression = r.U32(at + 16), used = r.U32(at + 32);
  if (headerSize < 40 || headerSize > size || width <= 0 || doubleHeight <= 0 || compression != 0)
    return std::nullopt;
  // The stored height counts the colour rows and the mask rows together: 64 means a 32-row
  // picture.
  int height = doubleHeight / 2;
  if (static_cast<size_t>(width) > kMaxSide || static_cast<size_t>(height) > kMaxSide || height == 0)
    return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  // A used count of 0 means the full palette for the depth, such as 16 entries at 4 bits. Depths
  // above 8 bits have none.
  size_t paletteCount = bits <= 8 ? (used ? used : 1u << bits) : 0;
  if (paletteCount > 256) return std::nullopt;
  size_t palette = at + headerSize;
  size_t colour = palette + 4 * paletteCount;
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32 * 4 gives 16
  // bytes.
  size_t colourStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  size_t mask = colour + colourStride * height;
  // A missing mask does not reject the image; without alpha it then comes out fully opaque.
  // Missing colour rows do reject it.
  bool hasMask = r.Has(mask, maskStride * height) && mask + maskStride * height <= at + size;
  if (!r.Has(colour, colourStride * height) || colour + colourStride * height > at + size)
    return std::nullopt;

  CursorFrame frame;
  frame.width = width;
  frame.height = height;
  // The hotspot is held inside the picture: 40 in a 32-pixel-wide image becomes 31.
  frame.hotX = std::min(hotX, width - 1);
  frame.hotY = std::min(hotY, height - 1);
  frame.argb.resize(static_cast<size_t>(width) * height);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    // Row 0 of the frame is the last row stored.
    size_t row = colour + colourStride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t b, g, red, a = 0;
      if (bits == 32 || bits == 24) {
        size_t p = row + static_cast<size_t>(x) * (bits / 8);
        b = r.U8(p), g = r.U8(p + 1), red = r.U8(p + 2);
        if (bits == 32) a = r.U8(p + 3);
      } else {
        size_t bit = static_cast<size_t>(x) * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, so byte
        // 1 is shifted by 8 - 4 - 4 = 0 and its low half is the index.
        uint32_t index = (r.U8(row + bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (index >= paletteCount) index = 0;
        size_t p = palette + 4 * index;
        b = r.U8(p), g = r.U8(p + 1), red = r.U8(p + 2);
      }
      anyAlpha |= a != 0;
      frame.argb[static_cast<size_t>(y) * width + x] = a << 24 | red << 16 | g << 8 | b;
    }
  }
  if (!anyAlpha) {  // no alpha channel: the AND mask says what is transparent
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        bool transparent = hasMask && ((r.U8(mask + maskStride * (height - 1 - y) + x / 8) >>
                                        (7 - x % 8)) & 1);
        uint32_t& p = frame.argb[static_cast<size_t>(y) * width + x];
        // Transparent pixels become 0 as a whole, colour included; the others get full alpha.
        p = transparent ? 0 : (p | 0xFF000000u);
      }
  }
  return frame;
}

// An icon directory of type 2 (cursor) or 1 (icon, hotspot 0,0): the largest DIB entry.
std::optional<CursorFrame> ReadIconFile(const Reader& r, size_t at, size_t size) {
  if (!r.Has(at, 6) || size < 6 || r.U16(at) != 0) return std::nullopt;
  uint32_t type = r.U16(at + 2), count = r.U16(at + 4);
  if ((type != 1 && type != 2) || count == 0 || !r.Has(at + 6, 16 * count)) return std::nullopt;
  std::optional<CursorFrame> best;
  for (uint32_t i = 0; i < count; ++i) {
    size_t entry = at + 6 + 16 * i;
    uint32_t bytes = r.U32(entry + 8), offset = r.U32(entry + 12);
    // An entry that points outside the directory's data is skipped, so the remaining entries can
    // still supply the image.
    if (offset >= size || bytes > size - offset) continue;
    int hotX = type == 2 ? static_cast<int>(r.U16(entry + 4)) : 0;
    int hotY = type == 2 ? static_cast<int>(r.U16(entry + 6)) : 0;
    // Entry offsets count from the start of the directory, which in an animated file lies inside
    // an icon chunk, hence at + offset.
    auto frame = ReadDib(r, at + offset, bytes, hotX, hotY);
    // Only widths are compared, and the first of equal width stays.
    if (frame && (!best || frame->width > best->width)) best = std::move(frame);
  }
  return best;
}

bool Tag(const Reader& r, size_t at, const char* tag) {
  return r.Has(at, 4) && r.bytes[at] == tag[0] && r.bytes[at + 1] == tag[1] &&
         r.bytes[at + 2] == tag[2] && r.bytes[at + 3] == tag[3];
}

std::shared_ptr<CursorShape> ReadAnimated(const Reader& r) {
  // Reading the size at 4 needs no check here, because ParseCursor has already matched a tag at 8.
  // The smaller of the stated and the real length bounds the walk.
  size_t end = std::min<size_t>(r.bytes.size(), 8 + static_cast<size_t>(r.U32(4)));
  std::vector<CursorFrame> frames;
  std::vector<uint32_t> rates, sequence;
  uint32_t defaultRate = 6;
  for (size_t at = 12; at + 8 <= end;) {
    uint32_t size = r.U32(at + 4);
    size_t body = at + 8;
    // A chunk running past the end stops the walk, and the frames gathered so far are still used.
    if (size > end - body) break;
    if (Tag(r, at, "anih") && size >= 36) {
      defaultRate = r.U32(body + 28);
      if ((r.U32(body + 32) & 1) == 0) return nullptr;  // raw frames, not icons: not supported
    } else if (Tag(r, at, "rate") || Tag(r, at, "seq ")) {
      auto& list = Tag(r, at, "rate") ? rates : sequence;
      // At most 4096 values are taken from one chunk.
      for (size_t i = 0; i + 4 <= size && i < 4 * 4096; i += 4) list.push_back(r.U32(body + i));
    } else if (Tag(r, at, "LIST") && size >= 4 && Tag(r, body, "fram")) {
      for (size_t f = body + 4; f + 8 <= body + size;) {
        uint32_t fsize = r.U32(f + 4);
        if (fsize > body + size - (f + 8)) break;
        if (Tag(r, f, "icon")) {
          auto frame = ReadIconFile(r, f + 8, fsize);
          if (!frame) return nullptr;
          frames.push_back(std::move(*frame));
        }
        f += 8 + fsize + (fsize & 1);
      }
    }
    // Chunks start at even offsets, so an odd size is followed by a pad byte: size 5 advances 8 +
    // 5 + 1 = 14.
    at = body + size + (size & 1);
  }
  if (frames.empty()) return nullptr;
  auto shape = std::make_shared<CursorShape>();
  // Without a sequence each frame plays once in file order. With one, its entries are frame
  // indexes: 0, 1, 2, 1 makes four steps from three frames.
  size_t steps = sequence.empty() ? frames.size() : sequence.size();
  for (size_t step = 0; step < steps; ++step) {
    size_t index = sequence.empty() ? step : sequence[step];
    if (index >= frames.size()) return nullptr;
    CursorFrame frame = frames[index];
    // Rates belong to steps, not to stored frames, so a repeated frame can last differently each
    // time.
    uint32_t jiffies = step < rates.size() ? rates[step] : defaultRate;
    // A jiffy is 1/60 s: 6 give 100 ms and 1 gives 16 ms. A rate of 0 is raised to 1 so that no
    // step has zero length.
    frame.duration = static_cast<Millis>(std::max<uint32_t>(jiffies, 1)) * 1000 / 60;
    shape->frames.push_back(std::move(frame));
  }
  return shape;
}

}  // namespace

std::shared_ptr<CursorShape> ParseCursor(const std::vector<uint8_t>& bytes) {
  Reader r{bytes};
  if (Tag(r, 0, "RIFF") && Tag(r, 8, "ACON")) return ReadAnimated(r);
  auto frame = ReadIconFile(r, 0, bytes.size());
  if (!frame) return nullptr;
  auto shape = std::make_shared<CursorShape>();
  shape->frames.push_back(std::move(*frame));
  return shape;
}

std::shared_ptr<CursorShape> LoadCursorFile(const std::string& path) {
  std::ifstream in(DataFile(path), std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > (16u << 20)) return nullptr;
  return ParseCursor(bytes);
}

}  // namespace platform
