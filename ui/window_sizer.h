// The WindowSizer control: resizes its window by dragging the bottom-right corner (or only the
// bottom or right edge), showing the new outline as a rubber band on the screen until the
// button is released; the window's resize handling then clamps the size and relays the
// window's controls. The music visualiser is paused around that resize.
//
// Handlers: Visible and Engine (ignored), ResetFrame; mouse down, move and up records. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "platform/windows/window_backend.h"

namespace ui {

class NativeWindow;

class WindowSizer : public engine::Control {
 public:
  ~WindowSizer() override;
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnResetFrame(engine::Control& control, const std::string&, const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnMouseMove(engine::Control& control, base::event& record);
  static bool OnMouseUp(engine::Control& control, base::event& record);

  struct Band {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
  };

  bool armed = false;
  int32_t newWidth = 0, newHeight = 0;
  Band band;  // screen coordinates
  bool bandDrawn = false;
  bool moved = false;

 private:
  NativeWindow* Native();
  // Shows the band as a dotted outline on the screen, above every window.
  void DrawBand();
  void EraseBand();
  // Ends a resize under way: the band goes, the capture is given back.
  void Disarm();
};

}  // namespace ui
