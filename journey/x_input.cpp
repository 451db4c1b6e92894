/*
 * Sends mouse and keyboard gestures to the X server as fake XTest events. The larger gestures are
 * built from Move, Press, Release and KeySym, which sync with the server after each event, so
 * events arrive in the order written. Modifier keys go down before the first button or key press
 * and come up after the last release, so the program sees them held for the whole gesture. Keys
 * travel as keysyms and become keycodes only in KeySym, which borrows a keycode when the keyboard
 * has none for the symbol.
 */
#include "journey/x_input.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

namespace journey {
namespace {

// Pacing between the halves of a gesture, so the program sees distinct events with plausible
// times (this is input timing, not waiting for the program).
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A keycode with no symbols, borrowed for a keysym the keyboard map lacks.
KeyCode SpareKeycode(Display* display) {
  int low = 0, high = 0;
  XDisplayKeycodes(display, &low, &high);
  int per = 0;
  // The map is one flat array with `per` keysyms for each keycode: with low 8 and per 7, the
  // symbols of keycode 10 start at index 14.
  KeySym* map = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &per);
  KeyCode spare = 0;
  for (int code = high; code >= low && !spare; --code) {
    bool empty = true;
    for (int i = 0; i < per; ++i) empty &= map[(code - low) * per + i] == NoSymbol;
    if (empty) spare = KeyCode(code);
  }
  XFree(map);
  // With no empty keycode the highest one is given, and KeySym then overwrites its symbols.
  return spare ? spare : KeyCode(high);
}

}  // namespace

// XSync waits until the server has handled the requests; False keeps the events already queued.
void Input::Flush() { XSync(display_, False); }

void Input::Move(Point to) {
  XTestFakeMotionEvent(display_, -1, to.x, to.y, CurrentTime);
  Flush();
  Pause(15);
}

void Input::Press(Button button) {
  XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
  Flush();
}

void Input::Release(Button button) {
  XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
  Flush();
}

void Input::Click(Point at, Button button, unsigned modifiers) {
  Move(at);
  Modifiers(modifiers, true);
  Press(button);
  Pause(40);
  Release(button);
  Modifiers(modifiers, false);
  Pause(20);
}

void Input::DoubleClick(Point at, unsigned modifiers) {
  Move(at);
  Modifiers(modifiers, true);
  for (int i = 0; i < 2; ++i) {
    Press(Button::Left);
    Pause(30);
    Release(Button::Left);
    Pause(60);
  }
  Modifiers(modifiers, false);
}

void Input::Drag(Point from, Point to, unsigned modifiers, int steps) {
  Move(from);
  Modifiers(modifiers, true);
  Press(Button::Left);
  Pause(60);
  // A count below 1 becomes 1, which also keeps the division from dividing by zero. Multiplying
  // before dividing makes the last step land exactly on `to`: from x 100 to 205 in 12 steps, step
  // 1 gives 108 and step 12 gives 205.
  steps = steps < 1 ? 1 : steps;
  for (int i = 1; i <= steps; ++i)
    Move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  Pause(60);
  Release(Button::Left);
  Modifiers(modifiers, false);
  Pause(20);
}

void Input::Wheel(Point at, int notches) {
  Move(at);
  // A notch is one press and release of a wheel button, so -3 sends three clicks of WheelUp; 0
  // only moves the pointer.
  Button button = notches < 0 ? Button::WheelUp : Button::WheelDown;
  for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
    Press(button);
    Release(button);
    Pause(20);
  }
}

void Input::KeySym(unsigned long keysym, bool down) {
  KeyCode code = XKeysymToKeycode(display_, keysym);
  if (!code) {
    code = SpareKeycode(display_);
    ::KeySym both[2] = {keysym, keysym};
    // Both columns get the same keysym, so the key gives it with or without Shift.
    XChangeKeyboardMapping(display_, code, 2, both, 1);
    Flush();
  }
  XTestFakeKeyEvent(display_, code, down, CurrentTime);
  Flush();
}

void Input::Modifiers(unsigned modifiers, bool down) {
  const std::pair<unsigned, unsigned long> keys[] = {
      {kShift, XK_Shift_L}, {kControl, XK_Control_L}, {kAlt, XK_Alt_L}};
  for (const auto& [flag, keysym] : keys)
    if (modifiers & flag) KeySym(keysym, down);
  if (modifiers) Pause(20);
}

void Input::KeyDown(const std::string& name) { KeySym(XStringToKeysym(name.c_str()), true); }
void Input::KeyUp(const std::string& name) { KeySym(XStringToKeysym(name.c_str()), false); }

void Input::Key(const std::string& name, unsigned modifiers) {
  unsigned long keysym = XStringToKeysym(name.c_str());
  if (NeedsShift(keysym)) modifiers |= kShift;  // "plus" is Shift+"=" on the keyboard
  Modifiers(modifiers, true);
  KeySym(keysym, true);
  Pause(30);
  KeySym(keysym, false);
  Modifiers(modifiers, false);
  Pause(20);
}

bool Input::NeedsShift(unsigned long keysym) const {
  KeyCode code = XKeysymToKeycode(display_, keysym);
  return code && XkbKeycodeToKeysym(display_, code, 0, 0) != keysym &&
         XkbKeycodeToKeysym(display_, code, 0, 1) == keysym;
}

void Input::Type(const std::string& text) {
  for (unsigned char c : text) {
    // The text is read byte by byte, so each byte stands for one Latin-1 character.
    unsigned long keysym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : c;  // Latin-1 keysyms = codes
    bool shifted = NeedsShift(keysym);
    if (shifted) Modifiers(kShift, true);
    KeySym(keysym, true);
    KeySym(keysym, false);
    if (shifted) Modifiers(kShift, false);
    Pause(15);
  }
}

void Input::Focus(const TopWindow& window) {
  XSetInputFocus(display_, window.id, RevertToPointerRoot, CurrentTime);
  Flush();
}

}  // namespace journey
