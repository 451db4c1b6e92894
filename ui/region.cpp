/*
 * Reads a polygon from a file, stretches it and fills it into a pixel mask. The steps share no
 * state; a vector of points is what they have in common, and stretching changes it in place.
 */
#include "ui/region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/files/text_file.h"
#include "platform/places/places.h"

namespace ui {

std::optional<std::vector<RegionPoint>> ReadRegionFile(const std::string& file_name) {
  std::optional<std::string> bytes = platform::ReadFile(platform::DataFile(file_name));
  if (!bytes) return std::nullopt;
  auto s32 = [&](size_t at) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes->data()) + at;
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 |
                                static_cast<uint32_t>(b[3]) << 24);
  };
  // The division keeps s32 inside the data, as it checks no bounds itself: 20 bytes give 2 points
  // and the last 4 bytes are not read.
  std::vector<RegionPoint> points(bytes->size() / 8);
  for (size_t k = 0; k < points.size(); ++k) points[k] = {s32(8 * k), s32(8 * k + 4)};
  return points;
}

void StretchRegionPoints(std::vector<RegionPoint>& points, int dx, int dy) {
  int32_t max_x = 0, max_y = 0;
  for (const RegionPoint& p : points) {
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  }
  // With a largest x of 100 the half is 50: for dx 20 a point at 100 goes to 120, one at 50 stays.
  const int32_t half_x = max_x / 2, half_y = max_y / 2;
  // Points come from a file: a move past the 32-bit range stops at its edge.
  auto moved = [](int32_t v, int d) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
  };
  for (RegionPoint& p : points) {
    if (p.x > half_x) p.x = moved(p.x, dx);
    if (p.y > half_y) p.y = moved(p.y, dy);
  }
}

RegionMask RasterisePolygon(const std::vector<RegionPoint>& points, int width, int height) {
  RegionMask mask;
  mask.width = std::max(width, 0);
  mask.height = std::max(height, 0);
  mask.inside.assign(static_cast<size_t>(mask.width) * mask.height, 0);
  const size_t n = points.size();
  if (n < 3) return mask;
  struct Crossing {
    double x;
    int direction;
  };
  std::vector<Crossing> crossings;
  for (int row = 0; row < mask.height; ++row) {
    // Points have whole coordinates, so a row's centre never meets a corner. Each crossing counts
    // once, and horizontal edges drop out before the division by b.y - a.y.
    const double yc = row + 0.5;
    crossings.clear();
    for (size_t i = 0; i < n; ++i) {
      const RegionPoint& a = points[i];
      const RegionPoint& b = points[(i + 1) % n];
      const bool down = a.y <= yc && yc < b.y, up = b.y <= yc && yc < a.y;
      if (!down && !up) continue;
      const double x = a.x + (yc - a.y) * (static_cast<double>(b.x) - a.x) /
                       (static_cast<double>(b.y) - a.y);
      crossings.push_back({x, down ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    int winding = 0;
    uint8_t* out = mask.inside.data() + static_cast<size_t>(row) * mask.width;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].direction;
      // Overlapping parts of the same direction reach 2 and stay filled; opposite directions
      // cancel to 0 and leave a hole.
      if (winding == 0) continue;
      // Pixels whose centre lies in [x_i, x_i+1).
      const double first = std::ceil(crossings[i].x - 0.5);
      const double end = std::ceil(crossings[i + 1].x - 0.5);
      // Clamped while still a double, because converting one beyond the int range is undefined.
      const int from = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(mask.width)));
      const int to = static_cast<int>(std::clamp(end, 0.0, static_cast<double>(mask.width)));
      std::fill(out + from, out + std::max(from, to), uint8_t{1});
    }
  }
  return mask;
}

}  // namespace ui
