// A dotted rectangle on the screen above every window, as a focus rectangle drawn on the desktop:
// an override-redirect window shaped to its one-pixel edge, which no window manager frames and
// which takes neither the pointer nor the keyboard, so a drag under way goes on undisturbed.
// Main thread only (it uses SDL's connection).
#pragma once

#include <memory>

struct SDL_Window;

namespace platform::x11 {

class ScreenOutline {
 public:
  // An outline on the display of `near` (any SDL window of ours); null without X11.
  static std::unique_ptr<ScreenOutline> On(SDL_Window* near);
  ~ScreenOutline();
  ScreenOutline(const ScreenOutline&) = delete;
  ScreenOutline& operator=(const ScreenOutline&) = delete;

  // Shows the outline of the rectangle (screen coordinates), above every window.
  void Show(int x, int y, int width, int height);
  void Hide();

 private:
  struct Server;  // the X side: display and window
  explicit ScreenOutline(std::unique_ptr<Server> server);
  std::unique_ptr<Server> server_;
};

}  // namespace platform::x11
