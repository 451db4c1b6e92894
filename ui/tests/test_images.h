// Helpers of the ui tests: tiny images and BMP files made in code.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ui/bitmap_image.h"

namespace ui::test {

struct Bgr {
  uint8_t b = 0, g = 0, r = 0;
  bool operator==(const Bgr&) const = default;
};

inline Bgr PixelAt(const BitmapImage& image, int x, int y) {
  const uint8_t* p = image.Row(y) + x * 3;
  return {p[0], p[1], p[2]};
}

inline void SetPixel(BitmapImage& image, int x, int y, Bgr c) {
  uint8_t* p = image.Row(y) + x * 3;
  p[0] = c.b, p[1] = c.g, p[2] = c.r;
}

// A plain buffer whose pixel (x, y) is colour(x, y).
inline void Paint(BitmapImage& image, int width, int height,
                  const std::function<Bgr(int, int)>& colour) {
  image.Allocate(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetPixel(image, x, y, colour(x, y));
}

inline void Fill(BitmapImage& image, int width, int height, Bgr c) {
  Paint(image, width, height, [c](int, int) { return c; });
}

// A distinct colour per pixel, so that misplaced pixels show.
inline Bgr Marker(int x, int y) {
  return {static_cast<uint8_t>(x + 1), static_cast<uint8_t>(y + 1), static_cast<uint8_t>(7)};
}

inline void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// The bytes of a 24-bit BMP whose picture pixel (x, y) (y from the top) is colour(x, y); rows
// stored bottom row first, or top row first with a negative height when top_down is set.
inline std::string BmpBytes(int width, int height, const std::function<Bgr(int, int)>& colour,
                            bool top_down = false) {
  const int stride = (3 * width + 3) & ~3;
  std::string s(54 + static_cast<size_t>(stride) * height, '\0');
  s[0] = 'B', s[1] = 'M';
  Put32(s, 2, static_cast<uint32_t>(s.size()));
  Put32(s, 10, 54);
  Put32(s, 14, 40);
  Put32(s, 18, static_cast<uint32_t>(width));
  Put32(s, 22, static_cast<uint32_t>(top_down ? -height : height));
  Put16(s, 26, 1);
  Put16(s, 28, 24);
  for (int row = 0; row < height; ++row) {
    const int y = top_down ? row : height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const Bgr c = colour(x, y);
      const size_t at = 54 + static_cast<size_t>(row) * stride + x * 3;
      s[at] = static_cast<char>(c.b), s[at + 1] = static_cast<char>(c.g),
      s[at + 2] = static_cast<char>(c.r);
    }
  }
  return s;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/tg_ui_testXXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace ui::test
