// The drawing kit of the skin maker: an RGB canvas with anti-aliased shapes, and writers for the
// file formats the program reads (24-bit BMP, window-shape points, cursor, WAV).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace skin {

struct Colour {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};

// Straight mix: a at t = 0, b at t = 1.
Colour Mix(Colour a, Colour b, double t);

class Canvas {
 public:
  Canvas(int width, int height, Colour fill = {});
  int Width() const { return width_; }
  int Height() const { return height_; }
  Colour At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Set(int x, int y, Colour c);

  // Every pixel from colour(x, y).
  void Paint(const std::function<Colour(int x, int y)>& colour);
  // Blends the colour over every pixel by the share of its 4 x 4 sample points inside the shape
  // (shape coordinates in pixels, pixel centres at .5), times opacity.
  void FillShape(const std::function<bool(double x, double y)>& inside, Colour colour,
                 double opacity = 1.0);
  void FillRoundedRect(double x, double y, double w, double h, double radius, Colour colour,
                       double opacity = 1.0);
  void FillPolygon(const std::vector<std::pair<double, double>>& points, Colour colour,
                   double opacity = 1.0);
  // A ring between the two radii, optionally only where the angle (degrees, 0 = right, counter-
  // clockwise, y up) lies outside the gap [gapFrom, gapTo].
  void FillRing(double cx, double cy, double outer, double inner, Colour colour,
                double gapFrom = 0, double gapTo = 0);
  // Copies another canvas onto this one at (x, y).
  void Blit(const Canvas& source, int x, int y);

  // The picture as a 24-bit bottom-up BMP file's bytes.
  std::string BmpBytes() const;

 private:
  int width_;
  int height_;
  std::vector<Colour> pixels_;
};

// True when the point lies inside the polygon (even-odd rule).
bool InsidePolygon(const std::vector<std::pair<double, double>>& points, double x, double y);

// The outline of a rounded rectangle (0, 0, width, height) as integer points, corners of the
// radius walked in steps, as the window-shape file stores them: int32 x, y pairs, little endian.
std::vector<std::pair<int32_t, int32_t>> RoundedOutline(int width, int height, int radius);
std::string RegionBytes(const std::vector<std::pair<int32_t, int32_t>>& points);

// A static cursor file (.cur) of one 32-bit image with its AND mask; alpha 0 is transparent.
std::string CursorBytes(const std::vector<uint32_t>& argb, int size, int hotX, int hotY);

// A 44100 Hz 16-bit stereo WAV file of the samples (-1 .. 1), the same on both channels.
std::string WavBytes(const std::vector<double>& samples);

// Writes the bytes; false when the file cannot be written.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace skin
