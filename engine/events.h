// Event records: every record begins with base::event, which carries its class, a consumed flag
// and a text; its own fields follow and start at 0. Records live on the sender's stack.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace ui {
class BitmapImage;
}

namespace base {

// The identity of an event class; tables of handlers are keyed by it.
enum class EventClass {
  Command,
  MouseDown,
  MouseUp,
  MouseMove,
  KeyDown,
  KeyUp,
  Drag,
  Drop,
  QuickTip,
  Fokus,
  Timer,
  Resize,
  Move,
  Update,
  Menu,
  Dispatch,  // only a key: a window's fallback handler for classes without their own
};

struct event {
  explicit event(EventClass cls) : eventClass(cls) {}
  EventClass eventClass;
  bool consumed = false;  // set by a handler to end the delivery to further controls
  std::string text;
};

struct commandevent : event {
  static constexpr EventClass kClass = EventClass::Command;
  commandevent() : event(kClass) {}
  explicit commandevent(std::string cmd) : event(kClass), command(std::move(cmd)) {}
  std::string command;  // "timer", "cdchanged", "cdremoved", "filedrop"
};

// The fields shared by the three mouse records.
struct mouseevent : event {
  using event::event;
  int32_t x = 0;
  int32_t y = 0;          // window client coordinates
  int32_t doubleClick = 0;  // 1 for the second press of a left double click
  int32_t button = 0;     // 0 none, 1 left, 2 right, 3 middle (move: the button held)
  int32_t modifier = 0;   // 0 none, 1 Shift, 2 Control
};

struct mousedownevent : mouseevent {
  static constexpr EventClass kClass = EventClass::MouseDown;
  mousedownevent() : mouseevent(kClass) {}
};

struct mouseupevent : mouseevent {
  static constexpr EventClass kClass = EventClass::MouseUp;
  mouseupevent() : mouseevent(kClass) {}
};

struct mousemoveevent : mouseevent {
  static constexpr EventClass kClass = EventClass::MouseMove;
  mousemoveevent() : mouseevent(kClass) {}
};

// The fields shared by the two key records.
struct keyevent : event {
  using event::event;
  uint8_t character = 0;  // the typed character; 0 for a key
  int32_t keyCode = 0;    // framework key code; 0 for a typed character; 8 and 9 the wheel
  int32_t modifier = 0;   // 0 none, 5 Shift, 6 Control
};

struct keydownevent : keyevent {
  static constexpr EventClass kClass = EventClass::KeyDown;
  keydownevent() : keyevent(kClass) {}
};

struct keyupevent : keyevent {
  static constexpr EventClass kClass = EventClass::KeyUp;
  keyupevent() : keyevent(kClass) {}
};

struct menuevent : event {
  static constexpr EventClass kClass = EventClass::Menu;
  menuevent() : event(kClass) {}
  int32_t x = 0;
  int32_t y = 0;
};

struct quicktipevent : event {
  static constexpr EventClass kClass = EventClass::QuickTip;
  quicktipevent() : event(kClass) {}
  int32_t x = 0;
  int32_t y = 0;
  uint8_t show = 0;  // 1 when the tip is to be shown
};

struct fokusevent : event {
  static constexpr EventClass kClass = EventClass::Fokus;
  fokusevent() : event(kClass) {}
  int32_t origin = 0;  // 1 TAB cycling, 2 mouse press, 0 the window's SetFokus
  bool gained = false;
};

struct resizeevent : event {
  static constexpr EventClass kClass = EventClass::Resize;
  resizeevent() : event(kClass) {}
  int32_t width = 0;
  int32_t height = 0;
  bool relative = false;  // the two values are changes, not sizes
  int32_t kind = 0;       // 1 redraw, 0 adjust only; 3 and 4 are ignored by every receiver
  std::string window;     // the window whose controls follow the change
};

struct dragevent : event {
  static constexpr EventClass kClass = EventClass::Drag;
  dragevent() : event(kClass) {}
  std::string sender;
  int32_t x = 0;
  int32_t y = 0;
  // Answers filled by the control under the point.
  std::string sourceType;
  std::string sourceName;
  std::string item;
  std::string icon;  // a Bitmap control's name, or "bitmap" when picture and mask are given
  ui::BitmapImage* picture = nullptr;
  ui::BitmapImage* mask = nullptr;
};

struct dropevent : event {
  static constexpr EventClass kClass = EventClass::Drop;
  dropevent() : event(kClass) {}
  std::string sender;
  // The seven flags, in order.
  uint8_t flag1 = 0;
  uint8_t moving = 0;
  uint8_t moved = 0;
  uint8_t firstMove = 0;
  uint8_t flag5 = 0;
  uint8_t dropped = 0;
  uint8_t iconShown = 0;
  int32_t x = 0;
  int32_t y = 0;
  std::string targetType;  // the drag's source at first, overwritten by the taking control
  std::string targetName;
  std::string item;
  std::string unused;
  std::string dropCommand;  // the taking control's DropCommand
};

struct updateevent : event {
  static constexpr EventClass kClass = EventClass::Update;
  updateevent() : event(kClass) {}
};

struct moveevent : event {
  static constexpr EventClass kClass = EventClass::Move;
  moveevent() : event(kClass) {}
};

struct timerevent : event {
  static constexpr EventClass kClass = EventClass::Timer;
  timerevent() : event(kClass) {}
};

// Only a key, never a record: the class under which a window enters its fallback handler.
// SendEvent<base::dispatchevent>(record, window) hands any record straight to that handler.
struct dispatchevent {
  static constexpr EventClass kClass = EventClass::Dispatch;
};

}  // namespace base
