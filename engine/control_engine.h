// The control engine: owns the main control database, the live controls by name and the event
// names. set(type, name, attribute, value) stores the value, finds or creates the control,
// hands it the setting and runs the synchronisation table; get reads the database. Controls
// reach each other only through it. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/class_registry.h"
#include "engine/control_database.h"
#include "engine/events.h"

namespace engine {

class Control;
class WindowRouting;

class ControlEngine {
 public:
  explicit ControlEngine(const ClassRegistry& registry = ClassRegistry::Global());
  // Tears down: Engine = "delete" to every live control in byte-wise name order, then frees it.
  ~ControlEngine();
  ControlEngine(const ControlEngine&) = delete;
  ControlEngine& operator=(const ControlEngine&) = delete;

  // Reads "zrtdb.txt" (and "texte.txt") as platform::DataFile finds them, files its typed sections into
  // the main database and enables the controls the synchronisation table names. A read error
  // offers "Database Error" with OK (retry) and Cancel (end).
  void Load();
  // Reads an extra file straight into the main database; false when it is missing or broken.
  bool LoadFile(const std::string& fileName);

  void Set(const std::string& type, const std::string& name, const std::string& attribute,
           const std::string& value);
  std::string Get(const std::string& type, const std::string& name,
                  const std::string& attribute);
  Control* Find(const std::string& name) const;  // never creates
  // The live control of that name whatever its type, else a new one of the type; an
  // unregistered type ends the program.
  Control& FindOrCreate(const std::string& type, const std::string& name);
  std::optional<base::EventClass> EventType(const std::string& eventName) const;
  // Runs the synchronisation table's assignments for that setting.
  void Synchronize(const std::string& type, const std::string& name,
                   const std::string& attribute, const std::string& value);
  // Delivers "Name.Attribute.Value" (a live Name) or "Type.Name.Attribute.Value" without
  // storing it; the value may contain ".".
  void RunAssignment(const std::string& assignment);
  // Sends Engine = "delete" to every live control in name order, frees them, empties the rest.
  void Teardown();

  ControlDatabase& MainDatabase() { return mainDatabase_; }
  AttributeNode* SynchronizeTable() const { return synchronizeTable_; }
  // The window layer, or null before it exists (controls then stay unsubscribed).
  WindowRouting* Routing() const { return routing_; }
  void SetRouting(WindowRouting* routing) { routing_ = routing; }
  size_t LiveCount() const { return liveControls_.size(); }

 private:
  bool LoadAttempt();
  void FillEventNames();
  void EnableSynchronisedControls();

  const ClassRegistry& registry_;
  std::map<std::string, base::EventClass> eventNames_;
  ControlDatabase mainDatabase_;
  std::map<std::string, std::unique_ptr<Control>> liveControls_;
  AttributeNode* synchronizeTable_ = nullptr;
  WindowRouting* routing_ = nullptr;
};

// The program's one engine, built at first use and torn down at exit.
ControlEngine& TheEngine();
// set and get on the program's engine.
void EngineSet(const std::string& type, const std::string& name, const std::string& attribute,
               const char* value);
std::string EngineGet(const std::string& type, const std::string& name,
                      const std::string& attribute);

}  // namespace engine
