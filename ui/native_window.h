// The system window of a Window control: the window itself, its surface, and the routing of the
// event records that the window procedure hands it to the controls that live in the window
// (mouse capture, keyboard focus and TAB order, the cursor of the control under the mouse, the
// main screen's filter), resizing with minimum sizes, show, hide, minimise, restore and quit.
// A window never owns its controls. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/control.h"
#include "engine/events.h"
#include "engine/window_proc.h"
#include "engine/window_routing.h"
#include "platform/process/presence_lock.h"
#include "platform/windows/window_system.h"
#include "ui/surface_presenter.h"
#include "ui/window_surface.h"

namespace engine {
class ControlEngine;
class MainScreenEnvironment;
}

namespace ui {

class NativeWindow;
using WindowHandler = bool (*)(NativeWindow& window, base::event& record);

class NativeWindow : public engine::FrameworkWindow, public SurfacePresenter {
 public:
  NativeWindow();
  ~NativeWindow() override;
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // Ties the window to its Window control, through which routing finds it.
  void Bind(engine::Control& owner);
  engine::Control* Owner() const { return owner_; }
  // The engine of the owning control (the program's engine before it is bound).
  engine::ControlEngine& Engine() const;

  // --- Event handlers of the window's own table ---
  static bool OnDispatch(NativeWindow& window, base::event& record);
  static bool OnKeyDown(NativeWindow& window, base::event& record);
  static bool OnResize(NativeWindow& window, base::event& record);
  static bool OnUpdate(NativeWindow& window, base::event& record);
  // Delivers the record to the subscribed controls; always handled.
  bool Route(base::event& record);

  bool SetCapture(engine::Control& control);
  bool ReleaseCapture(engine::Control& control);
  // Moves the keyboard focus: origin 1 TAB (backwards with Shift), 2 a press, 0 SetFokus.
  void MoveFocus(int32_t origin, const std::string& newName, bool backwards = false);

  void Show();
  void Hide();
  void Minimize();
  // Restarts the visualiser; a top-level window then follows the window manager's maximise or
  // restore, when it did one.
  void OnRestored() override;
  // A top-level window takes its new place as its own and as its control's X and Y, from which
  // pop-ups, tips and the skin's mover place things.
  void OnMoved(int x, int y) override;
  // Takes the size a user gives the window (its sizer, the window manager) as a resize record of
  // kind 1, the visualiser paused around it, and stores the size it ends with as the Window
  // control's Width and Height. True when the size changed.
  bool TakeUserSize(int32_t newWidth, int32_t newHeight);
  // A top-level window takes a size given it from outside (the window manager, another client)
  // as its sizer gives one; the part it does not take is undone.
  void OnSized(int width, int height) override;
  void Quit() override;
  void ResetClassCursor();
  // A pop-up that is a window of its own above the program: every one but the progress dialog,
  // which stays inside its parent, above its siblings.
  bool OwnWindow() const { return popup && title != "Progress"; }

  // --- engine::FrameworkWindow ---
  void Send(base::event& record) override;
  const std::string& Title() const override { return title; }
  platform::WindowId Handle() const override { return handle; }
  void PaintFromBackBuffer(const platform::Area& area) override;

  // --- SurfacePresenter: the window's side of its surface ---
  void Present(const BitmapImage& image, int sx, int sy, int width, int height, int x,
               int y) override;
  void Invalidate(const Rect& area) override;
  void InvalidateAll() override;
  void Validate(const Rect& area) override;
  void SetShape(const RegionMask& shape) override;

  // --- Fields ---
  std::map<base::EventClass, WindowHandler> handlers;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t minWidth = 0, minHeight = 0;
  bool maximised = false;
  // The window manager's maximised state that the window last followed or asked for.
  bool managerMaximised = false;
  int32_t restoreX = 0, restoreY = 0, restoreWidth = 0, restoreHeight = 0;
  std::string title;
  std::string parentName;
  NativeWindow* parent = nullptr;
  bool popup = false;
  bool eventsEnabled = true;
  uint32_t backBufferFlag = 1;
  WindowSurface surface;
  std::map<base::EventClass, std::vector<engine::Control*>> routing;
  engine::Control* captureControl = nullptr;
  bool created = false;
  std::vector<std::string> focusOrder;
  std::shared_ptr<platform::CursorShape> defaultCursor;
  platform::WindowId handle = 0;
  std::string className;  // "window %d"

 private:
  engine::Control* owner_ = nullptr;
  std::unique_ptr<platform::PresenceLock> presence_;
  friend void CreateTopLevelWindow(int32_t, int32_t, int32_t, int32_t, NativeWindow&);
};

// --- Program-wide state of the framework windows ---
extern int32_t WindowClassCounter;
extern std::string FocusName;   // the control with the keyboard focus, one for the program
extern std::string CursorName;  // the Cursor control last switched on by routing
extern platform::WindowId VisualiserWindowHandle;
extern platform::WindowId TextEditWindowHandle;
struct ViewPosition {
  int32_t x = 0, y = 0;
};
extern ViewPosition VisualiserViewPosition;

// Makes the system window of a window without parent; throws "cannot create window" (a text).
void CreateTopLevelWindow(int32_t x, int32_t y, int32_t width, int32_t height,
                          NativeWindow& window);
// Makes a child or pop-up window inside (or owned by) parent; throws "cannot create child
// window".
void CreateChildWindow(int32_t x, int32_t y, int32_t width, int32_t height, NativeWindow& window,
                       NativeWindow& parent);

// The native window of a Window control, or null.
NativeWindow* NativeWindowOf(engine::Control& windowControl);

// The main screen's filter that routing consults; null lets every record pass.
void SetMainScreenEnvironment(engine::MainScreenEnvironment* environment);
// Moves the window's controls after a resize (the relayout engine, once it is there).
using RelayoutFunction = std::function<void(NativeWindow& window, int dx, int dy)>;
void SetRelayout(RelayoutFunction relayout);

// The window layer as the engine sees it: routing tables, surfaces, repaint and capture of the
// native windows of Window controls.
class NativeWindowRouting : public engine::WindowRouting {
 public:
  void Subscribe(engine::Control& window, base::EventClass eventClass,
                 engine::Control& control) override;
  WindowSurface* Surface(engine::Control& window) override;
  void InvalidateArea(engine::Control& window, int x, int y, int width, int height) override;
  bool SetCapture(engine::Control& window, engine::Control& control) override;
  bool ReleaseCapture(engine::Control& window, engine::Control& control) override;
};

// Forgets every window-layer global (tests).
void ResetNativeWindowState();

}  // namespace ui
