// The contents of a file-system folder. A control type: its factory builds the object and fills the
// handler tables declared at the top of the .cpp; the handlers come with the file system's
// behaviour.
#pragma once

#include <memory>
#include <string>

#include "browsers/viewed_control.h"
#include "engine/class_registry.h"

namespace browsers {

class DirectoryLister : public ViewedControl {
 public:
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);
  // Engine: the own model and its list view (browsers/browser_handlers.h).
  static bool OnEngine(engine::Control& control, const std::string& attribute,
                       const std::string& value);
};

}  // namespace browsers
