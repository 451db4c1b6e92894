/*
 * Keeps each Present as a copied block of pixels and models the repaint queue as a list of
 * rectangles. Invalidate appends to pending, Validate rebuilds the list with the area cut out of
 * every entry, and RepaintPending tests what is left. Entries may overlap, since nothing merges
 * them.
 */
#include "ui/fakes/recording_presenter.h"

#include <algorithm>
#include <climits>

#include "ui/bitmap_image.h"

namespace ui {
namespace {

// A quarter of INT_MAX leaves room to add a coordinate without overflow.
constexpr int kWhole = INT_MAX / 4;  // a rectangle larger than any window

// Rectangles that merely touch do not intersect, nor does an empty one.
bool Intersects(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height && a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0;
}

// The parts of r outside cut: up to four rectangles.
void Subtract(const Rect& r, const Rect& cut, std::vector<Rect>& out) {
  if (!Intersects(r, cut)) {
    out.push_back(r);
    return;
  }
  // The side pieces span only top to bottom, so no parts overlap. Cutting {2,2,4,4} from
  // {0,0,10,10} leaves {0,0,10,2}, {0,6,10,4}, {0,2,2,4} and {6,2,4,4}.
  const int top = std::max(r.y, cut.y), bottom = std::min(r.y + r.height, cut.y + cut.height);
  if (cut.y > r.y) out.push_back({r.x, r.y, r.width, cut.y - r.y});
  if (bottom < r.y + r.height) out.push_back({r.x, bottom, r.width, r.y + r.height - bottom});
  if (cut.x > r.x) out.push_back({r.x, top, cut.x - r.x, bottom - top});
  if (cut.x + cut.width < r.x + r.width)
    out.push_back({cut.x + cut.width, top, r.x + r.width - cut.x - cut.width, bottom - top});
}

}  // namespace

void RecordingPresenter::Present(const BitmapImage& image, int sx, int sy, int width, int height,
                                 int x, int y) {
  Presented shot{{x, y, width, height}, {}};
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      for (int ch = 0; ch < 3; ++ch) {
        // Pixels outside the image are recorded as 0, which keeps the block at its full size.
        const bool inside = sx + c >= 0 && sy + r >= 0 && sx + c < image.Width() &&
                            sy + r < image.Height();
        shot.pixels.push_back(inside ? image.Row(sy + r)[(sx + c) * 3 + ch] : 0);
      }
  presented.push_back(std::move(shot));
}

void RecordingPresenter::Invalidate(const Rect& area) { pending.push_back(area); }

void RecordingPresenter::InvalidateAll() { pending.push_back({0, 0, kWhole, kWhole}); }

void RecordingPresenter::Validate(const Rect& area) {
  std::vector<Rect> left;
  for (const Rect& r : pending) Subtract(r, area, left);
  pending = std::move(left);
}

bool RecordingPresenter::RepaintPending(const Rect& area) const {
  return std::any_of(pending.begin(), pending.end(),
                     [&](const Rect& r) { return Intersects(r, area); });
}

}  // namespace ui
