/*
 * Turns the bytes of a BMP file into a BmpPicture in two passes. ReadLayout takes the header
 * fields out and refuses what it does not know; DecodeBmp then proves that the colour table and
 * the pixel rows lie inside the string before it reads one of them. U32 and U16 check no bounds
 * themselves, so these tests have to stay ahead of the reads. ReadBmp only puts the file access in
 * front.
 */
#include "visualiser/bmp_reader.h"

#include <endian.h>

#include <array>
#include <bit>
#include <cstring>

#include "platform/files/text_file.h"
#include "platform/places/places.h"

namespace visualiser {
namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;
constexpr int64_t kMaxSide = 32768;
constexpr int64_t kMaxPixels = int64_t{1} << 26;  // bigger is no picture for a 640-pixel view
constexpr uint32_t kRgb = 0, kBitFields = 3;

// BMP fields are little-endian.
uint32_t U32(const std::string& b, size_t at) {
  // Copied byte by byte because fields such as the one at offset 10 are not aligned for a 32-bit
  // load.
  uint32_t v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return le32toh(v);
}
uint16_t U16(const std::string& b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return le16toh(v);
}

// One channel of a bit-field pixel, widened to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  // A zero mask has no lowest set bit and would divide by zero below. With mask 0x03E0 the shift
  // is 5 and max is 31, so a field value of 16 becomes 16 * 255 / 31 = 131.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint32_t max = mask >> shift;
  return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// Filled only by ReadLayout: width and height are positive, and the masks are set for 16 and 32
// bits alone.
struct Layout {
  int32_t width, height, depth;
  bool topDown;
  uint32_t compression, offset, info;
  std::array<uint32_t, 3> masks;  // red, green, blue
};

std::optional<Layout> ReadLayout(const std::string& b) {
  if (b.size() < kFileHeader + kInfoHeader || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  Layout l{};
  l.offset = U32(b, 10);
  l.info = U32(b, 14);
  const int64_t width = static_cast<int32_t>(U32(b, 18));
  const int64_t height = static_cast<int32_t>(U32(b, 22));
  l.depth = U16(b, 28);
  l.compression = U32(b, 30);
  // At least 54 bytes are known to be there, so this subtraction cannot wrap.
  if (l.info < kInfoHeader || l.info > b.size() - kFileHeader || U16(b, 26) != 1) return std::nullopt;
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide ||
      width * (height < 0 ? -height : height) > kMaxPixels)
    return std::nullopt;
  l.width = static_cast<int32_t>(width);
  // A negative height marks rows stored top first; after this only its magnitude is kept.
  l.topDown = height < 0;
  l.height = static_cast<int32_t>(height < 0 ? -height : height);
  switch (l.depth) {
    case 1: case 4: case 8: case 24:
      if (l.compression != kRgb) return std::nullopt;
      break;
    case 16:
    case 32:
      if (l.compression == kRgb) {
        l.masks = l.depth == 16 ? std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                : std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
      } else if (l.compression == kBitFields && b.size() >= kFileHeader + kInfoHeader + 12) {
        // The masks sit right behind the 40-byte header, at offsets 54, 58 and 62.
        for (size_t k = 0; k < 3; ++k) l.masks[k] = U32(b, kFileHeader + kInfoHeader + 4 * k);
      } else {
        return std::nullopt;
      }
      break;
    default:
      return std::nullopt;
  }
  return l;
}

}  // namespace

std::optional<BmpPicture> DecodeBmp(const std::string& b) {
  const std::optional<Layout> found = ReadLayout(b);
  if (!found) return std::nullopt;
  const Layout& l = *found;
  // The colour table of a paletted picture follows the info header.
  std::vector<std::array<uint8_t, 3>> colors;
  if (l.depth <= 8) {
    uint32_t used = U32(b, 46);
    const uint32_t all = 1u << l.depth;
    // Zero stands for a full table, and a count larger than the depth can address is cut to it.
    if (used == 0 || used > all) used = all;
    const size_t at = kFileHeader + l.info;
    if (at + 4 * static_cast<size_t>(used) > b.size()) return std::nullopt;
    for (uint32_t k = 0; k < used; ++k)
      colors.push_back({static_cast<uint8_t>(b[at + 4 * k]), static_cast<uint8_t>(b[at + 4 * k + 1]),
                        static_cast<uint8_t>(b[at + 4 * k + 2])});
  }
  // Rows are padded to 32 bits: 3 pixels at 24 bits fill 9 bytes but take 12. The last row needs
  // only its 9, so a file without the final padding still passes.
  const size_t stride = (static_cast<size_t>(l.width) * l.depth + 31) / 32 * 4;
  const size_t used = (static_cast<size_t>(l.width) * l.depth + 7) / 8;
  if (l.offset < kFileHeader + l.info || l.offset > b.size() ||
      (static_cast<size_t>(l.height) - 1) * stride + used > b.size() - l.offset)
    return std::nullopt;

  BmpPicture picture;
  picture.width = l.width;
  picture.height = l.height;
  picture.depth = l.depth;
  picture.pixels.assign(static_cast<size_t>(l.width) * 3 * l.height, 0);
  for (int32_t y = 0; y < l.height; ++y) {
    const size_t fileRow = l.topDown ? y : l.height - 1 - y;
    const size_t row = l.offset + fileRow * stride;
    uint8_t* out = &picture.pixels[static_cast<size_t>(y) * l.width * 3];
    for (int32_t x = 0; x < l.width; ++x, out += 3) {
      if (l.depth <= 8) {
        const size_t bit = static_cast<size_t>(x) * l.depth;
        const uint8_t byte = static_cast<uint8_t>(b[row + bit / 8]);
        // The leftmost pixel is in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
        const uint32_t index = (byte >> (8 - l.depth - bit % 8)) & ((1u << l.depth) - 1);
        // An index beyond a short colour table leaves the pixel black.
        if (index < colors.size()) std::copy(colors[index].begin(), colors[index].end(), out);
      } else if (l.depth == 24) {
        for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(b[row + 3 * static_cast<size_t>(x) + k]);
      } else {
        const size_t at = row + static_cast<size_t>(x) * (l.depth / 8);
        const uint32_t pixel = l.depth == 16 ? U16(b, at) : U32(b, at);
        // The masks are kept red first, the output blue first.
        out[0] = Channel(pixel, l.masks[2]);
        out[1] = Channel(pixel, l.masks[1]);
        out[2] = Channel(pixel, l.masks[0]);
      }
    }
  }
  return picture;
}

std::optional<BmpPicture> ReadBmp(const std::string& file_name) {
  std::optional<std::string> bytes = platform::ReadFile(platform::DataFile(file_name));
  if (!bytes) return std::nullopt;
  return DecodeBmp(*bytes);
}

}  // namespace visualiser
