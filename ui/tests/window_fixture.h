// The program's engine, windows on a fake 1024 x 768 screen and a scratch folder made current:
// the fixture of the tests of windows and scenes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/application_main.h"
#include "engine/window_proc.h"
#include "platform/fakes/fake_window_backend.h"
#include "platform/fakes/scripted_message_box.h"
#include "ui/interface_sound.h"
#include "ui/tests/control_fixture.h"
#include "ui/tests/test_images.h"
#include "ui/window_control.h"

namespace ui::test {

// Sets up process-wide state for a test and takes it down again afterwards: the engine's database
// and routing, the current window system, the interface sound player and the current folder. The
// constructor makes the window system current before it tears down and refills the engine; the
// destructor closes windows and controls while that system still stands. Tests then feed database
// text through Load, let Open turn it into a shown window, and read results back through Attr, the
// fake backend or the recorded sounds.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    auto& registry = engine::ClassRegistry::Global();
    WindowControl::Register(registry);
    for (const char* type : {"Probe", "DragDrop", "Button", "Animation", "Szene"})
      registry.Register(type, &test::CreateProbe);
    // The window system takes ownership of the backend, so the raw pointer kept here is valid just
    // as long as system lives.
    auto owned = std::make_unique<platform::FakeWindowBackend>(clock, platform::Area{0, 0, 1024, 768});
    backend = owned.get();
    system = std::make_unique<platform::WindowSystem>(std::move(owned), clock);
    platform::WindowSystem::SetCurrent(system.get());
    ResetNativeWindowState();
    engine::TheEngine().Teardown();
    engine::TheEngine().MainDatabase().Init("wavorette.db", "");
    engine::TheEngine().SetRouting(&routing);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.File(""));
    SetInterfaceSoundPlayer([this](const std::string& path) {
      sounds.push_back(path);
      return true;
    });
    ProbeLog().clear();
    engine::ScreenWidth = 1024;
  }
  ~WindowTest() override {
    ClosePictureWindow();
    // Controls go while routing and window system are still set; both pointers are cleared after
    // that, before the members they point to are destroyed.
    engine::TheEngine().Teardown();
    engine::TheEngine().SetRouting(nullptr);
    platform::WindowSystem::SetCurrent(nullptr);
    SetInterfaceSoundPlayer({});
    // Members outlive this body, so the process has left the scratch folder before dir is
    // destroyed.
    std::filesystem::current_path(previous);
  }

  void Load(const std::string& text) {
    engine::DatabaseReader reader("test.txt", text, {});
    reader.Parse(engine::TheEngine().MainDatabase());
  }
  WindowControl& Open(const std::string& lines) {
    Load("(Window (W_MainScreen\n.Title = Wubo Tunegarden\n" + lines + "))\n");
    auto& window = static_cast<WindowControl&>(engine::TheEngine().FindOrCreate("Window", "W_MainScreen"));
    // A window is shown in two steps: "create" first, then "true".
    window.SetVisible("Visible", "create");
    window.SetVisible("Visible", "true");
    return window;
  }
  std::string Attr(const std::string& type, const std::string& name, const std::string& attr) {
    return engine::TheEngine().Get(type, name, attr);
  }

  platform::ScriptedMessageBox boxes;
  platform::ManualClock clock;
  platform::FakeWindowBackend* backend = nullptr;
  std::unique_ptr<platform::WindowSystem> system;
  NativeWindowRouting routing;
  test::TempDir dir;
  std::filesystem::path previous;
  std::vector<std::string> sounds;
};

}  // namespace ui::test
