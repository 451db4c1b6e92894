// The DragDrop control: drag and drop within one window. It covers its whole window; a left
// press becomes a drag when a control under the pointer answers the routed drag record with
// something to drag. While the pointer moves the drag icon follows it and the drop record is
// routed so that targets can show where a drop would land; on the release the target that takes
// the drop names its command, which the drag control calls with its own name. Source and target
// stay in the control's section (Source.*, Target.*) for the command to read.
//
// Handlers: Visible (ignored), Engine (new), ShowIcon, HideIcon, RefreshIcon, UpdateIcon,
// ScreenUpdateIcon; mouse-down, mouse-move and mouse-up records. Main thread only: targets run
// inside these handlers and may call back (HideIcon, ShowIcon) through the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "ui/bitmap_image.h"
#include "ui/overlay.h"

namespace ui {

class WindowSurface;

class DragDrop : public engine::Control {
 public:
  DragDrop();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  static bool OnShowIcon(engine::Control& control, const std::string&, const std::string&);
  static bool OnHideIcon(engine::Control& control, const std::string&, const std::string&);
  static bool OnRefreshIcon(engine::Control& control, const std::string&, const std::string&);
  static bool OnUpdateIcon(engine::Control& control, const std::string&, const std::string&);
  static bool OnScreenUpdateIcon(engine::Control& control, const std::string&, const std::string&);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnMouseMove(engine::Control& control, base::event& record);
  static bool OnMouseUp(engine::Control& control, base::event& record);

  BitmapImage iconPicture;  // copy of the dragged icon
  BitmapImage iconMask;     // per-channel mask of the icon, when it has one
  Overlay iconOverlay;
  bool dragging = false;
  int32_t previousX = 0, previousY = 0;
  int32_t iconWidth = 0, iconHeight = 0;
  int32_t iconX = 0, iconY = 0;
  int32_t hotspotX = -1, hotspotY = -1;  // -1: the icon's centre follows the pointer
  base::dropevent dropRecord;            // sent on every move of a drag
  bool iconShown = true;
  bool firstMovePending = false;

 private:
  // Hands the record to the controls of the own window; false without a window.
  bool Route(base::event& record);
  void StartDrag(const base::dragevent& drag, int32_t px, int32_t py);
  void TakeIcon(const base::dragevent& drag);
  void PlaceIcon(int32_t px, int32_t py);
  void EndDrag();
  // The own window's surface while the overlay is attached to its back buffer, else null.
  WindowSurface* IconSurface();
  bool ReleasedOutsideOwnWindow();
  // The icon's place as the overlay has it: moved and brought to the screen (flush) or queued.
  void RedrawIcon(bool flush);

  WindowSurface* overlaySurface_ = nullptr;  // the surface the overlay is attached to
};

}  // namespace ui
