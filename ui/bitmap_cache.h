// BMP files read once and shared between the images that show them, keyed by file name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// The pixels of one picture file (24-bit, rows padded to four bytes).
struct BitmapData {
  std::shared_ptr<uint8_t[]> pixels;
  int width = 0;
  int height = 0;
  int byte_size = 0;

  // Turns the rows top to bottom.
  void FlipRows();
};

// Reads an uncompressed 24-bit BMP file with its rows bottom row first (a top-down file is turned
// round while reading). nullopt, after writing "bitmap <name> missing " to standard output, when
// the file cannot be read or is not such a BMP (signature, depth, compression, header and data
// offsets and sizes are all checked against the file).
std::optional<BitmapData> ReadBmpFile(const std::string& file_name);

// The global cache: one record per file name (exact bytes, no folding). Main thread only.
class BitmapCache {
 public:
  // The record of the name, read and turned top-down on a miss; null when the file is missing
  // or bad (nothing is cached then, so the next call tries again).
  static const BitmapData* Get(const std::string& file_name);
  // Ends the name's entry; images that still show its pixels keep them.
  static void Release(const std::string& file_name);
  // Whether the name has an entry now.
  static bool Contains(const std::string& file_name);
};

}  // namespace ui
