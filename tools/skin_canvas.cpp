/*
 * Draws anti-aliased shapes on an in-memory pixel grid and turns pixels, outlines and samples into
 * the bytes of bitmap, cursor, region and sound files. The filled shapes give FillShape an inside
 * test, which it samples and blends through Mix; pixel writes go through Set, which clips them to
 * the canvas. The serialisers build their output in a string with Put, so nothing touches the disk
 * until WriteFile is given those bytes. Later drawing covers earlier drawing, so call order
 * decides what stays visible.
 */
#include "tools/skin_canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace skin {

namespace {

// Appends the lowest bytes of value, least significant first, whatever the host's byte order:
// 0x1234 in 2 bytes gives 34 12. Higher bytes are dropped.
void Put(std::string& s, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((value >> (8 * i)) & 0xFF);
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Out-of-range t is clamped, so 0 or less gives a and 1 or more gives b. A channel going from 200
// to 100 at t = 0.25 becomes 175.
Colour Mix(Colour a, Colour b, double t) {
  auto channel = [t](uint8_t from, uint8_t to) {
    return static_cast<uint8_t>(std::lround(from + (to - from) * std::clamp(t, 0.0, 1.0)));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

Canvas::Canvas(int width, int height, Colour fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void Canvas::Set(int x, int y, Colour c) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void Canvas::Paint(const std::function<Colour(int, int)>& colour) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) Set(x, y, colour(x, y));
}

// Tests 16 points per pixel, at offsets 0.125, 0.375, 0.625 and 0.875 on both axes, so edges come
// out smooth. With 8 hits and opacity 0.5 the pixel moves a quarter of the way to the colour.
void Canvas::FillShape(const std::function<bool(double, double)>& inside, Colour colour,
                       double opacity) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) ++hits;
      if (hits) Set(x, y, Mix(At(x, y), colour, hits / 16.0 * opacity));
    }
}

void Canvas::FillRoundedRect(double x, double y, double w, double h, double radius,
                             Colour colour, double opacity) {
  FillShape(
      [=](double px, double py) {
        if (px < x || py < y || px > x + w || py > y + h) return false;
        // The nearest point of the rectangle shrunk by radius; only near a corner do both axes
        // differ, which rounds it. radius must not exceed half of w or h, since std::clamp needs
        // ordered bounds.
        double cx = std::clamp(px, x + radius, x + w - radius);
        double cy = std::clamp(py, y + radius, y + h - radius);
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
      },
      colour, opacity);
}

// Even-odd rule: each edge crossed to the right of the point flips the result. With no points the
// loop never runs and the answer is false.
bool InsidePolygon(const std::vector<std::pair<double, double>>& points, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    auto [xi, yi] = points[i];
    auto [xj, yj] = points[j];
    // The first test skips horizontal edges, so the division never meets zero, and counts a vertex
    // shared by two edges consistently.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

void Canvas::FillPolygon(const std::vector<std::pair<double, double>>& points, Colour colour,
                         double opacity) {
  FillShape([&](double x, double y) { return InsidePolygon(points, x, y); }, colour, opacity);
}

void Canvas::FillRing(double cx, double cy, double outer, double inner, Colour colour,
                      double gapFrom, double gapTo) {
  FillShape(
      [=](double x, double y) {
        double d = std::hypot(x - cx, y - cy);
        if (d > outer || d < inner) return false;
        // cy - y turns the downward y axis round, so angles run counter-clockwise from the right,
        // 0 to 360. A gap across 0 can't be given as from > to: that cuts nothing.
        double angle = std::atan2(cy - y, x - cx) * 180.0 / kPi;
        if (angle < 0) angle += 360.0;
        return !(gapFrom < gapTo && angle >= gapFrom && angle <= gapTo);
      },
      colour);
}

void Canvas::Blit(const Canvas& source, int x, int y) {
  for (int sy = 0; sy < source.Height(); ++sy)
    for (int sx = 0; sx < source.Width(); ++sx) Set(x + sx, y + sy, source.At(sx, sy));
}

std::string Canvas::BmpBytes() const {
  // Rows are padded to a multiple of 4 bytes: 46 pixels take 138 bytes, stored as 140.
  const int stride = (3 * width_ + 3) & ~3;
  const uint32_t data = static_cast<uint32_t>(stride) * height_;
  std::string s;
  s += "BM";
  Put(s, 54 + data, 4);
  Put(s, 0, 4);
  Put(s, 54, 4);
  Put(s, 40, 4);
  Put(s, width_, 4);
  Put(s, height_, 4);
  Put(s, 1, 2);
  Put(s, 24, 2);
  Put(s, 0, 4);
  Put(s, data, 4);
  Put(s, 2835, 4);
  Put(s, 2835, 4);
  Put(s, 0, 4);
  Put(s, 0, 4);
  // A positive height in the header means the bottom row comes first.
  for (int row = height_ - 1; row >= 0; --row) {
    for (int x = 0; x < width_; ++x) {
      Colour c = At(x, row);
      s += static_cast<char>(c.b);
      s += static_cast<char>(c.g);
      s += static_cast<char>(c.r);
    }
    s.append(static_cast<size_t>(stride - 3 * width_), '\0');
  }
  return s;
}

// Gives 28 points, seven per corner in 15-degree steps. As y grows downward, rising angles run
// clockwise on screen: with radius 6 the first corner goes from (0, 6) to (6, 0).
std::vector<std::pair<int32_t, int32_t>> RoundedOutline(int width, int height, int radius) {
  std::vector<std::pair<int32_t, int32_t>> points;
  // Corner centres clockwise from the top-left, each walked through its quarter.
  const struct {
    double cx, cy, from;
  } corners[] = {{static_cast<double>(radius), static_cast<double>(radius), 180},
                 {static_cast<double>(width - radius), static_cast<double>(radius), 270},
                 {static_cast<double>(width - radius), static_cast<double>(height - radius), 0},
                 {static_cast<double>(radius), static_cast<double>(height - radius), 90}};
  for (const auto& corner : corners)
    for (int step = 0; step <= 6; ++step) {
      double angle = (corner.from + step * 15.0) * kPi / 180.0;
      points.emplace_back(static_cast<int32_t>(std::lround(corner.cx + radius * std::cos(angle))),
                          static_cast<int32_t>(std::lround(corner.cy + radius * std::sin(angle))));
    }
  return points;
}

std::string RegionBytes(const std::vector<std::pair<int32_t, int32_t>>& points) {
  std::string s;
  for (auto [x, y] : points) {
    Put(s, static_cast<uint32_t>(x), 4);
    Put(s, static_cast<uint32_t>(y), 4);
  }
  return s;
}

// argb holds size * size pixels, top row first, with alpha in the highest byte.
std::string CursorBytes(const std::vector<uint32_t>& argb, int size, int hotX, int hotY) {
  const int maskStride = ((size + 31) / 32) * 4;
  std::string image;
  Put(image, 40, 4);
  Put(image, size, 4);
  Put(image, size * 2, 4);  // colour image and mask
  Put(image, 1, 2);
  Put(image, 32, 2);
  Put(image, 0, 4);
  Put(image, size * size * 4 + maskStride * size, 4);
  for (int i = 0; i < 4; ++i) Put(image, 0, 4);
  for (int row = size - 1; row >= 0; --row)
    for (int x = 0; x < size; ++x) Put(image, argb[static_cast<size_t>(row) * size + x], 4);
  // The 1-bit mask marks fully transparent pixels, leftmost in the highest bit: x = 10 sets 0x20
  // in byte 1.
  for (int row = size - 1; row >= 0; --row) {
    std::string bits(static_cast<size_t>(maskStride), '\0');
    for (int x = 0; x < size; ++x)
      if ((argb[static_cast<size_t>(row) * size + x] >> 24) == 0)
        bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
    image += bits;
  }
  std::string s;
  Put(s, 0, 2);
  Put(s, 2, 2);  // a cursor
  Put(s, 1, 2);
  Put(s, size, 1);
  Put(s, size, 1);
  Put(s, 0, 1);
  Put(s, 0, 1);
  Put(s, hotX, 2);
  Put(s, hotY, 2);
  Put(s, static_cast<uint32_t>(image.size()), 4);
  // The image starts after the 6-byte header and one 16-byte entry.
  Put(s, 22, 4);
  return s + image;
}

// Each sample is written twice, for left and right, hence 4 bytes per sample.
std::string WavBytes(const std::vector<double>& samples) {
  const uint32_t data = static_cast<uint32_t>(samples.size()) * 4;
  std::string s = "RIFF";
  Put(s, 36 + data, 4);
  s += "WAVEfmt ";
  Put(s, 16, 4);
  Put(s, 1, 2);
  Put(s, 2, 2);
  Put(s, 44100, 4);
  Put(s, 44100 * 4, 4);
  Put(s, 4, 2);
  Put(s, 16, 2);
  s += "data";
  Put(s, data, 4);
  for (double v : samples) {
    // Clamping first keeps the scaled value within 16 bits.
    auto sample = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0));
    Put(s, static_cast<uint16_t>(sample), 2);
    Put(s, static_cast<uint16_t>(sample), 2);
  }
  return s;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace skin
