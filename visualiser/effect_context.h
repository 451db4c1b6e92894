// The visualiser's pictures, maps, analysis arrays and tables: everything one frame reads and
// writes. Fixed point throughout: factors in 1/4096, weights in 1/256, window values in 1/8192.
// Frame pixels are four bytes: blue, green, red and an unused fourth byte.
#pragma once

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace visualiser {

// One palette or colour-table entry, stored as the files hold it.
struct RgbTriple {
  uint8_t red = 0, green = 0, blue = 0;
};

// Colours are 0x00BBGGRR values: red in the low byte.
constexpr uint32_t ColorOf(const RgbTriple& t) {
  return t.red | static_cast<uint32_t>(t.green) << 8 | static_cast<uint32_t>(t.blue) << 16;
}

constexpr int kPaletteSize = 256;
constexpr int kColorTableSize = 4096;
constexpr int kGainTableSize = 32768;
constexpr int kLoudnessHistory = 1000;       // usable entries of each loudness history
constexpr int kLoudnessHistoryAlloc = 1016;  // allocated entries

struct EffectContext {
  // The drawn area and the images around it (equal except in full screen: 640 x 360 in 640 x 480).
  int32_t effectWidth = 0, effectHeight = 0;
  int32_t areaX = 0, areaY = 0;
  int32_t bitmapWidth = 0, bitmapHeight = 0;

  // The three 32-bit top-down images (bitmap width x 4 bytes a row) and which is which. The frame
  // flag says which image is current: set, the first; clear, the second.
  std::array<std::vector<uint8_t>, 3> images;
  uint8_t* currentFrame = nullptr;
  uint8_t* otherFrame = nullptr;
  uint8_t* pictureFrame = nullptr;
  int32_t outputImage = 0;  // index of the image that is shown
  bool frameFlag = false;

  std::vector<uint8_t> punchMask;  // one byte per area pixel
  // The main window's 24-bit back buffer at the view (small view only); not owned.
  const uint8_t* backgroundPixels = nullptr;
  int32_t backgroundRowBytes = 0;

  std::string paletteFileName;
  std::string colorTableFileName;
  std::array<RgbTriple, kColorTableSize> colorTable{};
  int32_t colorTableCount = 0;
  int32_t colorCycleIndex = 0;
  std::array<RgbTriple, kPaletteSize> palette{};

  // Per column: samples and scope offsets.
  std::vector<int16_t> leftSamples, rightSamples;
  std::vector<int16_t> leftOffsets, rightOffsets;
  int32_t scopeChannel = 0;  // 1 draws the left offsets, 0 the right

  // Per area pixel: the vector field (1/256 pixel), warp sources and bilinear weights.
  std::vector<int32_t> xVectors, yVectors;
  std::vector<int32_t> indexMap;      // source offset from the area start, -1 outside
  std::vector<uint8_t> weightingMap;  // w0 source, w1 right, w2 below, w3 below right

  // The loaded picture as 24-bit top-down rows of 3 x width bytes, while it is scaled.
  std::vector<uint8_t> picturePixels;
  int32_t pictureWidth = 0, pictureHeight = 0;
  int32_t scaleX = 0, scaleY = 0;  // 1/4096, set before each use
  int32_t pictureCropX = 0, pictureCropY = 0;
  int32_t pictureOutWidth = 0, pictureOutHeight = 0;

  int32_t sampleStep = 0;
  int32_t fftSize = 0;    // N
  int32_t fftStages = 0;  // log2 N
  std::vector<std::complex<double>> fftBuffer;
  std::vector<int16_t> logSpectrum;  // N/2 bins and one more that stays 0
  std::vector<int16_t> peakHold;     // per column (per band in the band style)
  int16_t peakDecay = 0;
  std::vector<int32_t> bandPeaks, bandSpeeds;
  int32_t bandGravity = 0;
  std::vector<int16_t> bitReversal;
  std::vector<double> cosTable, sinTable;  // twiddles in the order the FFT uses them
  std::vector<int16_t> window;             // Gaussian, 1/8192, in bit-reversed order

  int32_t fadeFactor = 0;  // 1/4096, the warp's copy of F
  int32_t edgeBand = 0;
  int32_t fieldScaleX = 0, fieldScaleY = 0;    // 1/4096
  int32_t fieldCentreX = 0, fieldCentreY = 0;  // 1/4096 of width and height
  uint32_t drawingColor = 0;
  int32_t drawingX = 0, baselineY = 0;
  int32_t lightSpotRadius = 0;
  int32_t gridPhase = 0;
  int8_t lightSpotShift = 0;
  double frameRate = 0;
  // Scale of the vector field; written by the main thread's pace handler while frames run.
  std::atomic<double> zoom{0};

  std::vector<int16_t> gainTable;  // 8 x (bucket + 2048) + gain index
  int32_t loudnessIndex = 0;
  std::vector<int32_t> leftLoudness, rightLoudness;
  int32_t historyLength = 0;
  int32_t averageLoudness = 0;
  bool automaticGain = false;
  bool beat = false;

  int32_t pixelCount = 0;  // area width x area height
  int32_t rowBytes = 0;    // bitmap width x 4
  int32_t areaStart = 0;   // in pixels: area x + bitmap width x area y

  // Derives pixel count, row bytes and area start, and shows the current image.
  void UpdateSizes();
  // The image that is shown.
  uint8_t* OutputFrame();
  // Address of area pixel (x, y) in an image.
  uint8_t* PixelAt(uint8_t* image, int x, int y) const {
    return image + (static_cast<size_t>(areaStart) + static_cast<size_t>(y) * bitmapWidth + x) * 4;
  }
  bool InArea(int x, int y) const {
    return x >= 0 && y >= 0 && x < effectWidth && y < effectHeight;
  }
};

// Writes colour (0x00BBGGRR) into a frame pixel as blue, green, red.
inline void PutColor(uint8_t* pixel, uint32_t color) {
  pixel[0] = static_cast<uint8_t>(color >> 16);
  pixel[1] = static_cast<uint8_t>(color >> 8);
  pixel[2] = static_cast<uint8_t>(color);
}
inline uint32_t ColorAt(const uint8_t* pixel) {
  return pixel[2] | static_cast<uint32_t>(pixel[1]) << 8 | static_cast<uint32_t>(pixel[0]) << 16;
}

}  // namespace visualiser
