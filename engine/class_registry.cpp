/*
 * Keeps one factory per type name in a sorted map that registration fills and lookups leave
 * unchanged.
 */
#include "engine/class_registry.h"

namespace engine {

ClassRegistry& ClassRegistry::Global() {
  // Built on the first call, so code running during static initialisation can already use it.
  static ClassRegistry registry;
  return registry;
}

void ClassRegistry::Register(const std::string& typeName, ControlFactory factory) {
  factories_[typeName] = factory;
}

ControlFactory ClassRegistry::FactoryOf(const std::string& typeName) const {
  auto it = factories_.find(typeName);
  return it == factories_.end() ? nullptr : it->second;
}

std::vector<std::string> ClassRegistry::TypeNames() const {
  std::vector<std::string> names;
  for (const auto& [name, factory] : factories_) names.push_back(name);
  return names;
}

}  // namespace engine
