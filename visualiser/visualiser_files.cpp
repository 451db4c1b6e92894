// The visualiser's palette, colour table and punch mask, read relative to the current directory
// (the program's folder).
#include <algorithm>
#include <cstdio>
#include <optional>

#include "visualiser/bmp_reader.h"
#include "visualiser/warp_effect.h"
#include "platform/places/places.h"

namespace visualiser {
namespace {

// Fills the context's tables and picture frame from files, and gives way to defaults or earlier
// contents when a file cannot be used. The palette and colour table start as a grey ramp that file
// bytes then overwrite, while the mask and picture keep what they had. ParsePictureList only
// stores names; LoadPicture reads the current name and passes the pixels to ScalePicture, which
// resamples them into the picture frame. The mask and picture code depends on the effect size and
// buffers, so the view must be set up first.
constexpr size_t kPaletteBytes = 3 * kPaletteSize;
constexpr size_t kColorTableBytes = 3 * kColorTableSize;

// Copies whole triples only and stops at the end of the table: 31 bytes fill 10 entries and the
// last byte is ignored.
template <size_t N>
void ReadTriples(const uint8_t* bytes, size_t count, std::array<RgbTriple, N>& into) {
  for (size_t k = 0; k + 2 < count && k / 3 < N; k += 3) into[k / 3] = {bytes[k], bytes[k + 1], bytes[k + 2]};
}

}  // namespace

void WarpEffect::LoadPalette(EffectContext& c) {
  for (int i = 0; i < kPaletteSize; ++i) {
    const auto grey = static_cast<uint8_t>(255 - i);
    c.palette[static_cast<size_t>(i)] = {grey, grey, grey};
  }
  std::FILE* file = std::fopen(platform::DataFile(c.paletteFileName).c_str(), "rb");
  // A missing palette is not reported; the grey ramp simply stays.
  if (!file) return;
  std::array<uint8_t, kPaletteBytes> bytes{};
  const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  // A byte short of a whole entry leaves that entry's other colours as they were.
  for (size_t k = 0; k < read; ++k) {
    // Works byte by byte, unlike the colour table: with 301 bytes, entry 100 gets its red from the
    // file and keeps green and blue from the ramp.
    RgbTriple& t = c.palette[k / 3];
    (k % 3 == 0 ? t.red : k % 3 == 1 ? t.green : t.blue) = bytes[k];
  }
}

void WarpEffect::LoadColorTable(EffectContext& c) {
  for (int k = 0; k < kColorTableSize; ++k) {
    // Sixteen neighbouring entries share a grey, which spreads 4096 entries over 255 down to 0.
    const auto grey = static_cast<uint8_t>(255 - k / 16);
    c.colorTable[static_cast<size_t>(k)] = {grey, grey, grey};
  }
  c.colorTableCount = kColorTableSize;
  std::FILE* file = std::fopen(platform::DataFile(c.colorTableFileName).c_str(), "rb");
  if (!file) {
    SetError("Kann Farbtabelle nicht öffnen!");
    return;
  }
  std::vector<uint8_t> bytes(kColorTableBytes);
  const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  // Must be asked before fclose, after which the stream is gone. Triples read before the error are
  // still used.
  if (std::ferror(file)) SetError("Fehler beim Einlesen der Farbtabelle");
  std::fclose(file);
  ReadTriples(bytes.data(), read, c.colorTable);
  // May be less than the table, even 0 for an empty file; entries beyond it keep their grey.
  c.colorTableCount = static_cast<int32_t>(read / 3);
}

void WarpEffect::LoadMask(EffectContext& c) {
  const std::optional<BmpPicture> mask = ReadBmp(maskFileName);
  if (!mask) return;  // a missing or broken file leaves the mask as it was
  if (mask->depth != 24) {
    SetError("Maske nicht 24Bit");
    return;
  }
  if (mask->width != c.effectWidth || mask->height != c.effectHeight)
    SetError("Auflösung der Stanzmaske paßt nicht");
  // Without a mask buffer for the whole area there is nowhere to write; a size mismatch has been
  // reported by then.
  if (c.punchMask.size() < static_cast<size_t>(c.pixelCount)) return;
  for (int i = 0; i < c.effectHeight; ++i) {
    for (int j = 0; j < c.effectWidth; ++j) {
      const bool inside = j < mask->width && i < mask->height;
      // Takes the first byte of each triple, blue, as the mask value. Area pixels beyond the
      // file's picture become 0.
      c.punchMask[static_cast<size_t>(i) * c.effectWidth + j] =
          inside ? mask->pixels[(static_cast<size_t>(i) * mask->width + j) * 3] : 0;
    }
  }
}

}  // namespace visualiser

namespace visualiser {

void ParsePictureList(WarpEffect& state, const std::string& text) {
  // Slot 0 is kept and new names start at slot 1. Older names past the new count stay in the
  // array, so readers must respect pictureCount.
  state.pictureCount = 1;
  if (text == ".") {
    state.pictureList[1].clear();
  } else {
    size_t start = 0;
    while (start <= text.size()) {
      // With no further separator the search result is cut to the text's length, so the last name
      // needs no terminator and the next start ends the loop.
      const size_t end = std::min(text.find_first_of("\r\n|", start), text.size());
      if (end > start && state.pictureCount < kPictureListSize)
        state.pictureList[static_cast<size_t>(state.pictureCount++)] = text.substr(start, end - start);
      start = end + 1;
    }
  }
  state.currentPictureName.clear();
}

void WarpEffect::LoadPicture(EffectContext& c) {
  std::optional<BmpPicture> picture = ReadBmp(currentPictureName);
  // Lists written on Windows name their pictures with backslashes.
  if (!picture && currentPictureName.find('\\') != std::string::npos) {
    std::string name = currentPictureName;
    std::replace(name.begin(), name.end(), '\\', '/');
    picture = ReadBmp(name);
  }
  // A picture needs two pixels a side to be scaled.
  if (!picture || picture->width < 2 || picture->height < 2 || !c.pictureFrame) return;
  // ScalePicture reads the pixels and both sizes from the context, so all three are set before the
  // call.
  c.picturePixels = std::move(picture->pixels);
  c.pictureWidth = picture->width;
  c.pictureHeight = picture->height;
  ScalePicture(c);
  // Swapping with an empty vector gives the memory back, which clear() would not; only the scaled
  // frame is needed from here on.
  std::vector<uint8_t>().swap(c.picturePixels);
  pictureLoaded = true;
}

void WarpEffect::ScalePicture(EffectContext& c) {
  const int64_t pw = c.pictureWidth, ph = c.pictureHeight, w = c.effectWidth, h = c.effectHeight;
  if (pw < 2 || ph < 2 || w < 2 || h < 2 || !c.pictureFrame ||
      c.picturePixels.size() < static_cast<size_t>(pw * ph * 3))
    return;
  // Source spans in 1/4096 pixel. For 20 x 10 pixels they are 77824 and 36864.
  const int64_t a = (pw - 1) * 4096, cy = (ph - 1) * 4096;
  // The side needing the larger source step limits the size. In a 145 x 95 area, 36864 / 94 = 392
  // is less than 77824 / 144 = 540, so the width decides.
  const bool wider = cy / (h - 1) < a / (w - 1);
  const int64_t limit = wider ? a : cy, side = wider ? w - 1 : h - 1;
  const int64_t sx = (side * c.scaleX + 2048) >> 12, sy = (side * c.scaleY + 2048) >> 12;
  if (sx <= 0 || sy <= 0) return;
  // Source step per output pixel: 77824 / 95 = 819, about a fifth of a pixel. Both axes divide the
  // same limit, so equal scales keep the proportions.
  const int64_t ex = limit / sx, ey = limit / sy;
  if (ex <= 0 || ey <= 0) return;
  int64_t outW = a / ex, outH = cy / ey, cropX = 0, cropY = 0;
  // A crop counts only if it is positive and leaves at least one pixel. It shortens the output and
  // moves the starting point by the same amount.
  if (c.pictureCropX > 0 && c.pictureCropX < outW) outW -= cropX = c.pictureCropX;
  if (c.pictureCropY > 0 && c.pictureCropY < outH) outH -= cropY = c.pictureCropY;
  outW = std::min(outW, w);
  outH = std::min(outH, h);
  c.pictureOutWidth = static_cast<int32_t>(outW);
  c.pictureOutHeight = static_cast<int32_t>(outH);
  auto source = [&](int64_t x, int64_t y) {
    // Right and lower neighbours can lie one past the edge; limiting them repeats the last column
    // or row.
    return &c.picturePixels[static_cast<size_t>((std::min(y, ph - 1) * pw + std::min(x, pw - 1)) * 3)];
  };
  for (int64_t y = 0; y < outH; ++y) {
    const int64_t fy = (y + cropY) * ey;
    const int64_t iy = fy >> 12, ry = fy & 4095;
    for (int64_t x = 0; x < outW; ++x) {
      const int64_t fx = (x + cropX) * ex;
      const int64_t ix = fx >> 12, rx = fx & 4095;
      const uint8_t* p00 = source(ix, iy);
      const uint8_t* p10 = source(ix + 1, iy);
      const uint8_t* p01 = source(ix, iy + 1);
      const uint8_t* p11 = source(ix + 1, iy + 1);
      // The four weights share 4096 and round down, so their sum can fall slightly short. With rx
      // = 4095 and ry = 4092 they are 0, 3, 0 and 4091.
      const int64_t w00 = (4096 - rx) * (4096 - ry) >> 12, w10 = rx * (4096 - ry) >> 12;
      const int64_t w01 = (4096 - rx) * ry >> 12, w11 = rx * ry >> 12;
      uint8_t* out = c.PixelAt(c.pictureFrame, static_cast<int>(x), static_cast<int>(y));
      for (int ch = 0; ch < 3; ++ch)
        out[ch] = static_cast<uint8_t>(std::min<int64_t>(
            255, (p00[ch] * w00 + p10[ch] * w10 + p01[ch] * w01 + p11[ch] * w11) >> 12));
      out[3] = 0;
    }
  }
}

}  // namespace visualiser
