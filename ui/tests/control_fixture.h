// Shared helpers of the control tests: an engine of its own over a registry the test fills, a
// window layer with one real back buffer per window, and a log of what reached probe controls.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "engine/window_routing.h"
#include "ui/fakes/recording_presenter.h"
#include "ui/window_surface.h"

namespace ui::test {

inline std::vector<std::string>& ProbeLog() {
  static std::vector<std::string> log;
  return log;
}

// A probe logs "Name.Attribute=value" for every setting, and "Name resize <kind> <w>,<h> <window>"
// for resize records.
inline bool LogSetting(engine::Control& control, const std::string& attribute,
                       const std::string& value) {
  ProbeLog().push_back(control.name + "." + attribute + "=" + value);
  return true;
}

inline bool LogResize(engine::Control& control, base::event& record) {
  auto& resize = static_cast<base::resizeevent&>(record);
  ProbeLog().push_back(control.name + " resize " + std::to_string(resize.kind) + " " +
                       std::to_string(resize.width) + "," + std::to_string(resize.height) + " " +
                       resize.window);
  return true;
}

// A probe control that logs the settings of `attributes` and nothing else.
inline std::unique_ptr<engine::Control> LoggingProbe(
    std::initializer_list<const char*> attributes) {
  auto probe = std::make_unique<engine::Control>();
  for (const char* attribute : attributes) probe->attributeHandlers[attribute] = &LogSetting;
  return probe;
}

inline std::unique_ptr<engine::Control> CreateProbe() {
  auto probe = std::make_unique<engine::Control>();
  for (const char* attribute : {"Move", "Visible", "Engine", "State", "Command", "Note"})
    probe->attributeHandlers[attribute] = &LogSetting;
  probe->eventHandlers[base::EventClass::Resize] = &LogResize;
  return probe;
}

// The window layer: every window control gets a back buffer of its Width x Height at first use.
class SurfaceRouting : public engine::WindowRouting {
 public:
  void Subscribe(engine::Control& window, base::EventClass eventClass,
                 engine::Control& control) override {
    subscriptions[window.name].emplace_back(eventClass, control.name);
  }
  WindowSurface* Surface(engine::Control& window) override {
    auto& surface = surfaces[window.name];
    if (!surface) {
      surface = std::make_unique<WindowSurface>();
      surface->CreateBackBuffer(window.width > 0 ? window.width : 200,
                                window.height > 0 ? window.height : 100);
      surface->SetWindow(&presenters[window.name]);
    }
    return surface.get();
  }
  void InvalidateArea(engine::Control& window, int x, int y, int w, int h) override {
    invalidated.push_back(window.name + " " + std::to_string(x) + "," + std::to_string(y) + "," +
                          std::to_string(w) + "," + std::to_string(h));
  }
  bool SetCapture(engine::Control&, engine::Control&) override { return true; }
  bool ReleaseCapture(engine::Control&, engine::Control&) override { return true; }

  std::map<std::string, std::unique_ptr<WindowSurface>> surfaces;
  std::map<std::string, RecordingPresenter> presenters;
  std::map<std::string, std::vector<std::pair<base::EventClass, std::string>>> subscriptions;
  std::vector<std::string> invalidated;
};

class ControlTest : public ::testing::Test {
 protected:
  ControlTest() { ProbeLog().clear(); }

  // Reads database text ("(Type (Name .Attribute = value))") straight into the main database.
  void Load(const std::string& text) {
    engine::DatabaseReader reader("test.txt", text, {});
    reader.Parse(engines->MainDatabase());
  }
  engine::Control& Live(const std::string& type, const std::string& name) {
    return engines->FindOrCreate(type, name);
  }
  std::string Get(const std::string& type, const std::string& name, const std::string& attr) {
    return engines->Get(type, name, attr);
  }
  void WithRouting() { engines->SetRouting(&routing); }
  // A new engine with an empty database and no live controls (table cases start from it).
  void Fresh() {
    engines = std::make_unique<engine::ControlEngine>(registry);
    routing = SurfaceRouting();
    ProbeLog().clear();
  }

  engine::ClassRegistry registry;
  std::unique_ptr<engine::ControlEngine> engines = std::make_unique<engine::ControlEngine>(registry);
  SurfaceRouting routing;
};

}  // namespace ui::test
