// The music files of the archive folder chosen in the archive tree. A control type: its factory
// builds the object and fills the handler tables declared at the top of the .cpp; the handlers come
// with the archive's behaviour.
#pragma once

#include <memory>

#include "browsers/viewed_control.h"
#include "engine/class_registry.h"

namespace browsers {

class ArchivLister : public ViewedControl {
 public:
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);
};

}  // namespace browsers
