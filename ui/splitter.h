// The Splitter control: a vertical bar between two areas of a window that the user drags
// sideways. A translucent ghost of the bar follows the pointer; on release one area shrinks and
// the other grows by the distance moved, through two relayouts each restricted to a rectangle.
// Move shifts the bar by a number of pixels (the relayout engine's scale panic uses it).
//
// Handlers: Visible, Engine, Move; mouse down, move and up, resize records. Main thread only.
// Besides Background the data may name a Grip bitmap, drawn once in the middle of the bar.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "ui/bitmap_image.h"
#include "ui/overlay.h"

namespace ui {

class WindowSurface;

class Splitter : public engine::Control {
 public:
  Splitter();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  static bool OnMove(engine::Control& control, const std::string&, const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnMouseMove(engine::Control& control, base::event& record);
  static bool OnMouseUp(engine::Control& control, base::event& record);
  static bool OnResize(engine::Control& control, base::event& record);

  BitmapImage bar;         // the picture drawn for the bar
  BitmapImage background;  // from the Background bitmap's file
  BitmapImage grip;        // from the Grip bitmap's file: drawn once, in the bar's middle
  Overlay ghost;           // the bar over the window's back buffer during a drag
  bool dragging = false;
  int32_t minimum = 0, maximum = 0;            // limits of the bar's left edge
  int32_t scaleMinimum = 0, scaleMaximum = 0;  // outer edges of the two areas
  int32_t previousX = 0, previousY = 0;        // before the movement being applied
  int32_t grabX = 0, grabY = 0;                // pointer offset from X, Y at the press

 private:
  void ComputeLimits();
  void ComputeScaleLimits();
  void ApplySplit();
  // The bar at that size: the background tiled over it, the grip (when the data names one) once
  // in its middle, so that a tall bar shows one grip.
  void BuildBar(int32_t barWidth, int32_t barHeight);
  // Leaves the dragging state: the ghost vanishes and the capture is given back.
  void EndDrag();
  // Stores X, relays both areas, draws the bar there through the engine's set of Visible =
  // "true" and, after a move, paints the whole window afresh.
  void SettleAt(int32_t left);
  // The left edge of the control named Type.Name by the attribute, or fallback without one.
  int32_t LikeLeft(const std::string& attribute, int32_t fallback);
  // Its right edge (stored X + live Width), or fallback without one.
  int32_t LikeRight(const std::string& attribute, int32_t fallback);
  int32_t WindowWidth();
  bool ghostShown_ = false;
};

}  // namespace ui
