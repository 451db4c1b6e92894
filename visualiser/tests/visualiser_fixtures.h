// Shared by the visualiser tests: a temporary current directory (the visualiser reads its files
// relative to it) and small files written into it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace visualiser::testing {

class InTemporaryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    char pattern[] = "/tmp/tg-visualiser-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(folder_);
  }
  static void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path old_, folder_;
};

// A BMP file of the given depth; pixel(x, y) (top-down) gives the stored value: a BGR triple
// packed 0xRRGGBB for 24 and 32 bits, a colour index for 8 bits (grey palette).
template <typename Pixel>
std::vector<uint8_t> MakeBmp(int width, int height, int depth, Pixel pixel) {
  const int stride = (width * depth + 31) / 32 * 4;
  const int paletteBytes = depth <= 8 ? 4 << depth : 0;
  const uint32_t offset = 54 + paletteBytes;
  std::vector<uint8_t> b(offset + static_cast<size_t>(stride) * height, 0);
  auto u32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  u32(2, static_cast<uint32_t>(b.size()));
  u32(10, offset);
  u32(14, 40);
  u32(18, static_cast<uint32_t>(width));
  u32(22, static_cast<uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<uint8_t>(depth);
  for (int k = 0; k < paletteBytes / 4; ++k)
    for (int ch = 0; ch < 3; ++ch) b[54 + 4 * k + ch] = static_cast<uint8_t>(k);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &b[offset + static_cast<size_t>(height - 1 - y) * stride];  // bottom-up
    for (int x = 0; x < width; ++x) {
      const uint32_t v = pixel(x, y);
      if (depth == 8) {
        row[x] = static_cast<uint8_t>(v);
      } else {
        const int bytes = depth / 8;
        for (int ch = 0; ch < 3; ++ch) row[x * bytes + ch] = static_cast<uint8_t>(v >> (8 * ch));
      }
    }
  }
  return b;
}

}  // namespace visualiser::testing
