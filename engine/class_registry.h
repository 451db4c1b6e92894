// The class registry: type names of the database ("Button", "Szene") to the factories that
// make a control of that type. The engine is its only user; it holds factories, never controls.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Control;

// Makes a new control with its handler tables filled; it knows neither its name nor its section
// yet (the engine initialises it next). The caller owns the result.
using ControlFactory = std::unique_ptr<Control> (*)();

class ClassRegistry {
 public:
  // The program's registry, empty until RegisterAllControlTypes (app/class_list.h) fills it.
  static ClassRegistry& Global();

  // Enters the type; registering a name again keeps the later factory.
  void Register(const std::string& typeName, ControlFactory factory);
  // The factory of the type, or null (also for the empty name). Case-sensitive.
  ControlFactory FactoryOf(const std::string& typeName) const;
  std::vector<std::string> TypeNames() const;

 private:
  std::map<std::string, ControlFactory> factories_;
};

}  // namespace engine
