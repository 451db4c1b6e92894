// The TimedEventQueue control: a type the database may declare; it accepts its settings and
// does nothing with them.
#pragma once

#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"

namespace ui {

class TimedEventQueue : public engine::Control {
 public:
  TimedEventQueue();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);
  static bool OnEngine(engine::Control& control, const std::string&, const std::string&);
};

}  // namespace ui
