// The program's control types: one explicit list, registered into a ClassRegistry.
#pragma once

#include <string>
#include <vector>

#include "engine/class_registry.h"

namespace app {

using engine::ClassRegistry;
using engine::ControlFactory;

struct ControlTypeEntry {
  const char* name;
  ControlFactory factory;
};

// Registers every control type of the program. The program calls it first thing in main, with
// ClassRegistry::Global().
void RegisterAllControlTypes(ClassRegistry& registry);

}  // namespace app
