// Real pointer and key input through the X server (XTest): the program receives exactly what a
// user's mouse and keyboard would send. Points are screen pixels; use TopWindow::At for
// window-relative ones. Every call flushes to the server before it returns.
#pragma once

#include <string>
#include <vector>

#include "journey/screen.h"

namespace journey {

// Modifier keys held during a click, drag or key press.
enum Modifier : unsigned { kNone = 0, kShift = 1, kControl = 2, kAlt = 4 };

enum class Button { Left = 1, Middle = 2, Right = 3, WheelUp = 4, WheelDown = 5 };

class Input {
 public:
  explicit Input(const Screen& screen) : display_(screen.X()) {}

  void Move(Point to);
  void Press(Button button);
  void Release(Button button);
  void Click(Point at, Button button = Button::Left, unsigned modifiers = kNone);
  void RightClick(Point at) { Click(at, Button::Right); }
  // Two clicks well inside the program's double-click time.
  void DoubleClick(Point at, unsigned modifiers = kNone);
  // Press at `from`, move in `steps` even steps to `to`, release there.
  void Drag(Point from, Point to, unsigned modifiers = kNone, int steps = 12);
  // Turns the wheel by `notches` (positive: towards the user, i.e. down).
  void Wheel(Point at, int notches);

  // Presses and releases a key by its keysym name ("Return", "Tab", "Down", "plus", "F1", "a"),
  // with Shift added when the keyboard has that symbol on a shifted key.
  void Key(const std::string& keysym, unsigned modifiers = kNone);
  void KeyDown(const std::string& keysym);
  void KeyUp(const std::string& keysym);
  // Types text: each character pressed with Shift where the keyboard needs it.
  void Type(const std::string& text);
  // Gives the keyboard focus to a top-level window (there is no window manager to do it).
  void Focus(const TopWindow& window);

 private:
  void KeySym(unsigned long keysym, bool down);
  bool NeedsShift(unsigned long keysym) const;
  void Modifiers(unsigned modifiers, bool down);
  void Flush();
  Display* display_;
};

}  // namespace journey
