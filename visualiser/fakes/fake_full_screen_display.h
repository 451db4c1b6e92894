// For tests: a full-screen display in memory that accepts or refuses each depth and records
// what the renderer asked of it.
#pragma once

#include <set>
#include <vector>

#include "visualiser/full_screen_display.h"

namespace visualiser::fakes {

class FakeFullScreenDisplay : public FullScreenDisplay {
 public:
  std::set<int32_t> acceptedDepths = {32, 24};
  bool lockFails = false;
  bool open = false, backdrop = false, cursorShown = false;
  int32_t width = 0, height = 0, depth = 0, cursorX = -1, cursorY = -1;
  std::vector<int32_t> triedDepths;
  std::vector<uint8_t> surface;
  int32_t pitch = 0;

  bool Open(int32_t w, int32_t h, int32_t d) override {
    triedDepths.push_back(d);
    if (!acceptedDepths.count(d)) return false;
    open = true;
    width = w, height = h, depth = d;
    pitch = (w * d / 8 + 3) / 4 * 4 + 16;  // a pitch beyond the row, as real surfaces may have
    surface.assign(static_cast<size_t>(pitch) * h, 0xAB);
    return true;
  }
  bool Close() override {
    const bool was = open;
    open = false;
    return was;
  }
  bool Lock(SurfaceLock& lock) override {
    if (lockFails || !open) return false;
    lock = {surface.data(), pitch, width, height, depth};
    return true;
  }
  void Unlock() override {}
  void ShowBackdrop() override { backdrop = true; }
  void HideBackdrop() override { backdrop = false; }
  void ShowCursor() override { cursorShown = true; }
  void MoveCursor(int32_t x, int32_t y) override { cursorX = x, cursorY = y; }
};

}  // namespace visualiser::fakes
