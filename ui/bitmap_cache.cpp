#include "ui/bitmap_cache.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/files/text_file.h"
#include "platform/places/places.h"

namespace ui {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kMinInfoHeaderSize = 40;  // the Windows 3 header; later ones extend it
constexpr int kMaxSide = 32768;              // larger pictures are no skin pictures

uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// The pixels of a checked 24-bit uncompressed BMP, bottom row first; nullopt for anything else.
std::optional<BitmapData> Decode(const std::string& bytes) {
  if (bytes.size() < kFileHeaderSize + kMinInfoHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
    return std::nullopt;
  const uint32_t data_offset = U32(bytes, 10);
  const uint32_t info_size = U32(bytes, 14);
  const int32_t width = static_cast<int32_t>(U32(bytes, 18));
  const int32_t height = static_cast<int32_t>(U32(bytes, 22));
  if (info_size < kMinInfoHeaderSize || U16(bytes, 26) != 1 || U16(bytes, 28) != 24 ||
      U32(bytes, 30) != 0)
    return std::nullopt;
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide)
    return std::nullopt;
  const size_t rows = static_cast<size_t>(height < 0 ? -static_cast<int64_t>(height) : height);
  const size_t stride = (3 * static_cast<size_t>(width) + 3) & ~size_t{3};
  const size_t row_bytes = 3 * static_cast<size_t>(width);
  // Pixels after both headers; every row's pixels inside the file (the last row's padding may
  // be missing, as some writers leave it out).
  if (data_offset < kFileHeaderSize + info_size || data_offset > bytes.size()) return std::nullopt;
  if ((rows - 1) * stride + row_bytes > bytes.size() - data_offset) return std::nullopt;
  if (rows * stride > static_cast<size_t>(INT_MAX)) return std::nullopt;  // byte size is an int

  BitmapData data;
  data.width = width;
  data.height = static_cast<int>(rows);
  data.byte_size = static_cast<int>(rows * stride);
  data.pixels = std::make_shared<uint8_t[]>(rows * stride);  // zeroed, padding included
  for (size_t r = 0; r < rows; ++r) {
    // Bottom row first, whichever way the file stores its rows.
    const size_t file_row = height < 0 ? rows - 1 - r : r;
    std::memcpy(data.pixels.get() + r * stride, bytes.data() + data_offset + file_row * stride,
                row_bytes);
  }
  return data;
}

// Never destroyed: images that live in statics release their entries at program exit.
std::map<std::string, BitmapData>& Entries() {
  static auto* entries = new std::map<std::string, BitmapData>;
  return *entries;
}

}  // namespace

void BitmapData::FlipRows() {
  if (height <= 1 || !pixels) return;
  const size_t stride = static_cast<size_t>(byte_size / height);
  for (int i = 0; i < height / 2; ++i)
    std::swap_ranges(pixels.get() + i * stride, pixels.get() + (i + 1) * stride,
                     pixels.get() + (height - 1 - i) * stride);
}

std::optional<BitmapData> ReadBmpFile(const std::string& file_name) {
  std::optional<BitmapData> data;
  if (std::optional<std::string> bytes = platform::ReadFile(platform::DataFile(file_name))) data = Decode(*bytes);
  if (!data) {
    std::printf("bitmap %s missing \n", file_name.c_str());
    std::fflush(stdout);
  }
  return data;
}

const BitmapData* BitmapCache::Get(const std::string& file_name) {
  auto found = Entries().find(file_name);
  if (found != Entries().end()) return &found->second;
  std::optional<BitmapData> data = ReadBmpFile(file_name);
  if (!data) return nullptr;
  data->FlipRows();
  return &Entries().emplace(file_name, std::move(*data)).first->second;
}

void BitmapCache::Release(const std::string& file_name) { Entries().erase(file_name); }

bool BitmapCache::Contains(const std::string& file_name) { return Entries().count(file_name) > 0; }

}  // namespace ui
