/*
 * Turns a picture of one byte a pixel into a one-bit mask and makes it the window's bounding
 * shape.
 */
#include "platform/x11/shape.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "platform/x11/error_trap.h"

namespace platform::x11 {

void SetShape(SDL_Window* window, int windowWidth, int windowHeight, int width, int height,
              const std::vector<uint8_t>& inside) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  ::Window own = info.info.x11.window;
  int event = 0, error = 0;
  if (!XShapeQueryExtension(display, &event, &error)) return;
  ErrorTrap trap(display);
  // A mask of None removes the shape, so the window is a full rectangle again.
  if (inside.empty() || windowWidth <= 0 || windowHeight <= 0) {
    XShapeCombineMask(display, own, ShapeBounding, 0, 0, None, ShapeSet);
    XFlush(display);
    return;
  }
  // A bitmap's rows are whole bytes, the first pixel in the lowest bit.
  const size_t stride = (static_cast<size_t>(windowWidth) + 7) / 8;
  // All bits start at 0, so window pixels beyond `inside` stay hidden. At a width of 10 the stride
  // is 2, and column 9 sets bit 1 of byte 1.
  std::vector<char> bits(stride * windowHeight, 0);
  for (int row = 0; row < windowHeight && row < height; ++row)
    for (int col = 0; col < windowWidth && col < width; ++col)
      if (inside[static_cast<size_t>(row) * width + col])
        bits[row * stride + col / 8] |= static_cast<char>(1 << (col % 8));
  Pixmap mask = XCreateBitmapFromData(display, own, bits.data(), unsigned(windowWidth),
                                      unsigned(windowHeight));
  if (!mask) return;
  XShapeCombineMask(display, own, ShapeBounding, 0, 0, mask, ShapeSet);
  // The server has taken the shape from the mask by then, so the pixmap can go.
  XFreePixmap(display, mask);
  XFlush(display);
}

}  // namespace platform::x11
