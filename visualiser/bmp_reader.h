// Reads BMP files of any common kind (1, 4, 8 bits with their colour table, 16, 24, 32 bits,
// uncompressed or with bit fields) into 24-bit top-down pixels. Every header field, offset and
// size is checked against the file; anything else is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace visualiser {

struct BmpPicture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;            // bits per pixel of the file
  std::vector<uint8_t> pixels;  // blue, green, red; rows of 3 x width bytes, top row first
};

std::optional<BmpPicture> DecodeBmp(const std::string& bytes);
// The file's picture; nullopt when it cannot be read or decoded.
std::optional<BmpPicture> ReadBmp(const std::string& file_name);

}  // namespace visualiser
