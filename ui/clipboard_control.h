// The ClipBoard control: accepts the clipboard commands Clear, Copy, Cut and Paste so that
// references to them reach a live control, and does nothing with them.
#pragma once

#include <memory>

#include "engine/class_registry.h"
#include "engine/control.h"

namespace ui {

class ClipBoard : public engine::Control {
 public:
  ClipBoard();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);
};

}  // namespace ui
