// The WindowMover control: the skinned windows have no system caption, so a mover drags its
// top-level window by a strip along the top edge. The window named by its Window attribute
// follows the pointer and keeps its new place in its X and Y.
//
// Handlers: Visible (ignored), Engine; mouse down, move and up records. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"

namespace ui {

class WindowMover : public engine::Control {
 public:
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnMouseMove(engine::Control& control, base::event& record);
  static bool OnMouseUp(engine::Control& control, base::event& record);

  // Whether a press at (px, py) of a window w pixels wide lies in the mover's grab strip.
  bool InGrabStrip(int32_t px, int32_t py, int32_t windowWidth) const;

  bool armed = false;
  int32_t pressX = 0, pressY = 0;
};

}  // namespace ui
