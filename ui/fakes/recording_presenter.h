// A window side for tests: records what was presented, queued and shaped, draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/region.h"
#include "ui/surface_presenter.h"

namespace ui {

class RecordingPresenter : public SurfacePresenter {
 public:
  // One Present call: where it went and the pixels (blue, green, red, no row padding).
  struct Presented {
    Rect area;
    std::vector<uint8_t> pixels;
  };

  void Present(const BitmapImage& image, int sx, int sy, int width, int height, int x,
               int y) override;
  void Invalidate(const Rect& area) override;
  void InvalidateAll() override;
  void Validate(const Rect& area) override;
  void SetShape(const RegionMask& shape) override { shapes.push_back(shape); }

  // Whether a queued repaint still touches the area.
  bool RepaintPending(const Rect& area) const;

  std::vector<Presented> presented;
  std::vector<Rect> pending;  // queued repaints, validated parts cut out
  std::vector<RegionMask> shapes;
};

}  // namespace ui
