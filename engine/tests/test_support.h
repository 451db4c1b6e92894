// Shared helpers of the engine tests: a probe control type that logs what reaches it, a fake
// window layer, a throwing exit and a scratch folder made current.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "engine/fatal_exit.h"
#include "engine/window_routing.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/files/text_file.h"

namespace enginetest {

using engine::Control;

// What reached probe controls, in order: "Name.Attribute=value" (plus " <- CallerTyp.CallerName"
// while a caller is set).
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

inline bool LogAttribute(Control& control, const std::string& attribute, const std::string& value) {
  std::string line = control.name + "." + attribute + "=" + value;
  std::string callerType = control.GetPath("Caller.Typ");
  if (!callerType.empty()) line += " <- " + callerType + "." + control.GetPath("Caller.Name");
  Log().push_back(line);
  return true;
}

// "Call": calls the own Function, then logs who the caller is afterwards.
inline bool CallThenLog(Control& control, const std::string& attribute, const std::string& value) {
  LogAttribute(control, attribute, value);
  control.CallFunction();
  Log().push_back(control.name + " after call <- " + control.GetPath("Caller.Typ") + "." +
                  control.GetPath("Caller.Name"));
  return true;
}

// "DragDrop": answers the item protocol from the own table Answers.<request>.
inline bool AnswerFromTable(Control& control, const std::string& attribute,
                            const std::string& value) {
  LogAttribute(control, attribute, value);
  control.Set("DragDrop", control.GetPath("Answers." + value));
  return true;
}

// "Ask": answers a query by writing the value reversed into its own attribute.
inline bool AnswerReversed(Control& control, const std::string&, const std::string& value) {
  control.Set("Ask", std::string(value.rbegin(), value.rend()));
  return true;
}

// "Copy": resolves its source as a command handler does and logs the outcome.
inline bool ResolveAndLog(Control& control, const std::string& attribute, const std::string& value) {
  bool allowed = control.ResolveSource(value, attribute);
  Log().push_back(control.name + " " + attribute + " from " + control.sourceType + "." +
                  control.sourceName + (allowed ? " allowed" : " refused"));
  return true;
}

// A probe whose type-specific state lets the tests see that destruction reaches it.
struct Probe : Control {
  ~Probe() override { ++Destroyed(); }
  static int& Destroyed() {
    static int count = 0;
    return count;
  }
  std::vector<std::string> ownState{"freed with the control"};
};

inline std::unique_ptr<Control> CreateProbe() {
  auto probe = std::make_unique<Probe>();
  for (const char* attribute :
       {"Engine", "Visible", "State", "Text", "Burn", "Move", "X", "Y", "SetFokus", "Note"})
    probe->attributeHandlers[attribute] = &LogAttribute;
  probe->attributeHandlers["Call"] = &CallThenLog;
  probe->attributeHandlers["DragDrop"] = &AnswerFromTable;
  probe->attributeHandlers["Ask"] = &AnswerReversed;
  probe->attributeHandlers["Copy"] = &ResolveAndLog;
  probe->eventHandlers[base::EventClass::MouseDown] = [](Control& c, base::event& e) {
    auto& press = static_cast<base::mousedownevent&>(e);
    Log().push_back(c.name + " press " + std::to_string(press.x) + "," + std::to_string(press.y));
    return true;
  };
  return probe;
}

// A registry where the usual type names are probes.
inline const engine::ClassRegistry& ProbeRegistry() {
  static engine::ClassRegistry registry = [] {
    engine::ClassRegistry r;
    for (const char* type : {"Button", "Szene", "Window", "PlayerCommand", "DragDrop", "Lister",
                             "Menu", "PopUp", "TextOutput", "Probe"})
      r.Register(type, &CreateProbe);
    return r;
  }();
  return registry;
}

// The window layer, faked: records subscriptions, capture and repaints.
class FakeRouting : public engine::WindowRouting {
 public:
  void Subscribe(Control& window, base::EventClass eventClass, Control& control) override {
    subscriptions.emplace_back(window.name, eventClass, control.name);
  }
  ui::WindowSurface* Surface(Control& window) override {
    surfaceAsked.push_back(window.name);
    return nullptr;
  }
  void InvalidateArea(Control& window, int x, int y, int w, int h) override {
    invalidated.push_back(window.name + " " + std::to_string(x) + "," + std::to_string(y) + "," +
                          std::to_string(w) + "," + std::to_string(h));
  }
  bool SetCapture(Control& window, Control& control) override {
    if (capture.count(window.name)) return false;
    capture[window.name] = control.name;
    return true;
  }
  bool ReleaseCapture(Control& window, Control& control) override {
    auto it = capture.find(window.name);
    if (it == capture.end() || it->second != control.name) return false;
    capture.erase(it);
    return true;
  }
  // The classes a control was entered for, in order.
  std::vector<base::EventClass> ClassesOf(const std::string& control) const {
    std::vector<base::EventClass> classes;
    for (const auto& [window, eventClass, name] : subscriptions)
      if (name == control) classes.push_back(eventClass);
    return classes;
  }

  std::vector<std::tuple<std::string, base::EventClass, std::string>> subscriptions;
  std::vector<std::string> surfaceAsked;
  std::vector<std::string> invalidated;
  std::map<std::string, std::string> capture;
};

// While it lives, ending the program throws ProgramEndRequested instead of ending the process.
class ThrowingExit {
 public:
  ThrowingExit()
      : previous_(engine::SetExitFunction(
            [](int code) { throw engine::ProgramEndRequested{code}; })) {}
  ~ThrowingExit() {
    engine::SetExitFunction(previous_);
    engine::ClearShutdownSteps();
  }

 private:
  engine::ExitFunction previous_;
};

// A fresh folder made current for the test's life; files are written into it.
class ScratchFolder : public platform::fakes::CurrentScratchFolder {
 public:
  void Write(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(platform::WriteFileAtomic(Path() + "/" + name, bytes));
  }
  // Copies a fixture file into the folder under the given name.
  void CopyFixture(const std::string& fixture, const std::string& as) const {
    std::filesystem::copy_file(std::string(TG_ENGINE_FIXTURES) + "/" + fixture, Path() + "/" + as);
  }
};

// Parses text into the database with the given texts table.
inline void ParseInto(engine::ControlDatabase& database, const std::string& text,
                      engine::TextsTable texts = {}) {
  engine::DatabaseReader reader("test.txt", text, std::move(texts));
  reader.Parse(database);
}

// Every node of the database with a non-empty value, as "address=value", in tree order.
inline std::vector<std::string> Dump(const engine::ControlDatabase& database) {
  std::vector<std::string> lines;
  std::vector<std::pair<const engine::AttributeNode*, std::string>> stack;
  auto push = [&stack](const engine::AttributeNode& node, const std::string& path) {
    const auto& children = node.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.emplace_back(it->get(), path.empty() ? (*it)->key : path + "." + (*it)->key);
  };
  if (database.Root()) push(*database.Root(), "");
  while (!stack.empty()) {
    auto [node, path] = stack.back();
    stack.pop_back();
    if (!node->value.empty() || node->Children().empty()) lines.push_back(path + "=" + node->value);
    push(*node, path);
  }
  return lines;
}

}  // namespace enginetest
