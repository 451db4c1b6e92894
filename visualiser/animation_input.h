// What the frame thread reads of the keyboard, the mouse and the screen: the state of the
// visualiser's keys at this moment, whichever of the program's windows has the focus, and whether
// another program's window lies over the view. The platform serves the program; tests use fakes.
// Safe to call from the frame thread.
#pragma once

#include <cstdint>

#include "platform/windows/window_backend.h"

namespace visualiser {

enum class VisualKey : uint8_t {
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Q, W, E, R, T, U, I, O, P, A, S, D, F, J, B, K, L,
  Enter, Esc, Space, Ctrl, F5, F9, F10, F11, F12,
  Count,
};

enum PointerButton : uint32_t { kPointerLeft = 1, kPointerRight = 2 };

// Which surface the pointer was last over.
enum class PointerPlace { None, Window, FullScreen };

class AnimationInput {
 public:
  virtual ~AnimationInput() = default;
  virtual bool Down(VisualKey key) const = 0;
  // kPointerLeft | kPointerRight held now.
  virtual uint32_t Buttons() const = 0;
  // The pointer in the client coordinates of the top-level window it is over (the full-screen
  // picture in its own 640 x 480 coordinates).
  virtual PointerPlace Pointer(uint32_t& window, int& x, int& y) const = 0;
  // True once after the full-screen display lost the focus or could not be shown.
  virtual bool TakeLeaveRequest() = 0;
};

// The input the program's frame thread reads; null until the program sets one.
AnimationInput* TheAnimationInput();
void SetAnimationInput(AnimationInput* input);

class CoverTest {
 public:
  virtual ~CoverTest() = default;
  // Main thread, while the frame thread is stopped: the top-level window the view lies in.
  virtual void Watch(platform::WindowId topLevel) = 0;
  // Frame thread: true when another program's window lies at (x, y) of the watched window.
  virtual bool Covered(int x, int y) = 0;
};

// The cover test the program's frame thread asks; null (never covered) until the program sets one.
CoverTest* TheCoverTest();
void SetCoverTest(CoverTest* test);

}  // namespace visualiser
