// What the window system needs of a native window back-end: borderless top-level windows with a
// 32-bit frame, their input, the pointer, cursors and the screen. The SDL back-end serves the
// program, a fake one the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/form_loop.h"

namespace platform {

using WindowId = uint32_t;  // 0: no window

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(int px, int py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
  bool operator==(const Area&) const = default;
};
Area Intersect(const Area& a, const Area& b);
Area Union(const Area& a, const Area& b);  // the bounding box; an empty side is ignored

// The keys that the program tells apart; every other key is Other.
enum class Key {
  None, Left, Right, Up, Down, Home, End, Insert, PageUp, PageDown, Delete, Backspace, Space,
  Escape, Tab, Return, Apps, LeftWin, RightWin, Help, M,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Other,
};

// A mouse cursor: a system shape, or one or more colour frames (animated when several).
struct CursorFrame {
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;
  std::vector<uint32_t> argb;  // rows top down, 0xAARRGGBB
  Millis duration = 0;         // how long the frame shows (animated cursors)
};
struct CursorShape {
  enum class System { None, Arrow, Wait, No };
  System system = System::None;
  std::vector<CursorFrame> frames;
  static std::shared_ptr<CursorShape> Of(System kind);
};

// One input record of a native window, in its own coordinates.
struct BackendInput {
  enum class Kind {
    None, MouseMove, MouseButton, Wheel, Key, Text, DropFile, DropDone, FocusLost, Close,
    // Restored and Maximized: the window is shown again, or the window manager's maximised
    // state of it changed; either tells the state the manager holds now.
    Minimized, Restored, Maximized, Exposed, Quit,
    Moved,  // x, y: the window's new place on the screen, however it was moved
    Destroyed,  // another client destroyed the native window
    Resized,  // x, y: the window's new size, given it from outside (window manager, other client)
  };
  Kind kind = Kind::None;
  WindowId window = 0;  // the top-level window concerned (0: none of ours)
  int x = 0, y = 0;
  int button = 0;       // 1 left, 2 middle, 3 right
  bool down = false;
  int clicks = 1;
  int wheel = 0;        // > 0 away from the user
  Key key = Key::None;
  char letter = 0;      // 'a'..'z' for a letter key
  bool shift = false, control = false, alt = false, logo = false;  // logo: a Windows key
  std::string text;     // typed UTF-8 text, or a dropped path
};

// The screen frame of a top-level window: 32-bit pixels with the channel shifts.
struct Frame {
  uint32_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int width = 0, height = 0;
  int redShift = 16, greenShift = 8, blueShift = 0;
};

// How a top-level window meets the desktop. A normal window takes the keyboard focus when it is
// shown; a decorated one does too and is framed by a window manager, title bar and all (the
// others carry none); tips and menus stay on top and never take the focus.
enum class WindowRole { Normal, Decorated, Tip, Menu };

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // A hidden window, borderless unless decorated; false when it cannot be made.
  virtual bool CreateWindow(WindowId id, const std::string& title, const Area& area,
                            WindowRole role) = 0;
  virtual void DestroyWindow(WindowId id) = 0;
  // The window belongs to `owner` (a dialog of it): a window manager keeps it above that one.
  virtual void SetOwner(WindowId /*id*/, WindowId /*owner*/) {}
  virtual void Show(WindowId id, bool shown, bool minimized) = 0;
  virtual void Place(WindowId id, const Area& area) = 0;
  // Tells the window manager the smallest and the largest size the window takes.
  virtual void SetSizeLimits(WindowId /*id*/, int /*minWidth*/, int /*minHeight*/, int /*maxWidth*/,
                             int /*maxHeight*/) {}
  virtual void Raise(WindowId id) = 0;
  // A 1-byte-per-pixel mask (1 inside); an empty mask clears the shape.
  virtual void SetShape(WindowId id, int width, int height, const std::vector<uint8_t>& inside) = 0;
  // The window's frame to draw into; pixels null when there is none.
  virtual Frame LockFrame(WindowId id) = 0;
  // Shows what was drawn into the area of the frame.
  virtual void CommitFrame(WindowId id, const Area& area) = 0;
  // Shows several areas in one go.
  virtual void CommitFrames(WindowId id, const std::vector<Area>& areas) {
    for (const Area& area : areas) CommitFrame(id, area);
  }
  virtual void SetCursor(const CursorShape& shape, size_t frame) = 0;
  virtual Area Screen() const = 0;
  // The part of the screen that the desktop's panels leave free (the whole screen without them).
  virtual Area WorkArea() const { return Screen(); }
  // Asks a window manager to maximise the window, or to restore it; false (nothing asked)
  // without one.
  virtual bool SetMaximised(WindowId /*id*/, bool /*maximised*/) { return false; }
  virtual bool GlobalMouse(int& x, int& y) const = 0;
  virtual WindowId MouseFocus() const = 0;  // our top-level window under the pointer, or 0
  // The window system's own handle of a top-level window (its X window), 0 where there is none.
  virtual unsigned long NativeWindow(WindowId /*id*/) const { return 0; }
  virtual void CaptureMouse(bool on) = 0;
  // A dotted outline of the screen rectangle above every window, taking neither the pointer nor
  // the keyboard (a sizer's rubber band); shown again at each call until hidden.
  virtual void ShowOutline(const Area& /*area*/) {}
  virtual void HideOutline() {}
  // Takes the next input record; false when none is waiting.
  virtual bool Poll(BackendInput& input) = 0;
  // Blocks until input arrives, Wake is called or ms (< 0: no limit) have passed.
  virtual void Wait(Millis ms) = 0;
  // Thread-safe: ends a Wait.
  virtual void Wake() = 0;
};

}  // namespace platform
