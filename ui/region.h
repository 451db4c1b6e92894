// Window shapes: polygon files of bare point pairs, their stretching, and a winding-rule fill.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct RegionPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const RegionPoint&) const = default;
};

// One byte per pixel, rows top down: 1 inside the shape, 0 outside.
struct RegionMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> inside;
  bool At(int x, int y) const { return inside[static_cast<size_t>(y) * width + x] != 0; }
};

// Reads a shape file: little-endian signed 32-bit x, y pairs and nothing else; a trailing part
// pair is ignored. nullopt when the file cannot be read.
std::optional<std::vector<RegionPoint>> ReadRegionFile(const std::string& file_name);

// Moves the points of the right half by dx and those of the lower half by dy; the halves are
// taken from the largest x and y (from 0) before any point moves, a point on a half stays.
void StretchRegionPoints(std::vector<RegionPoint>& points, int dx, int dy);

// Fills the closed polygon with the winding rule (non-zero) into a width x height mask; a pixel
// is inside when its centre is.
RegionMask RasterisePolygon(const std::vector<RegionPoint>& points, int width, int height);

}  // namespace ui
