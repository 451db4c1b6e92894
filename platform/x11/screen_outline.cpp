/*
 * Builds the outline as one window cut down to four thin edges, with a tiled pixmap as its
 * background, so the server paints the dots and no expose events need handling. On creates the
 * window unmapped; Show moves, cuts and raises it, and Hide unmaps it. The requests travel on
 * SDL's connection, which must stay open for as long as the object lives.
 */
#include "platform/x11/screen_outline.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <algorithm>

#include "platform/x11/error_trap.h"

namespace platform::x11 {

// The display is borrowed from SDL and is not closed here; the window and the pixmap belong to the
// object, and ~ScreenOutline releases them.
struct ScreenOutline::Server {
  Display* display = nullptr;
  ::Window window = 0;
  Pixmap dots = 0;
  bool shown = false;
};

namespace {

// Black and white dots in turn, as a focus rectangle shows on any background.
Pixmap Dots(Display* display, ::Window window) {
  const int screen = DefaultScreen(display);
  Pixmap dots = XCreatePixmap(display, window, 2, 2, DefaultDepth(display, screen));
  GC gc = XCreateGC(display, dots, 0, nullptr);
  XSetForeground(display, gc, WhitePixel(display, screen));
  XFillRectangle(display, dots, gc, 0, 0, 2, 2);
  XSetForeground(display, gc, BlackPixel(display, screen));
  // The black points lie on the diagonal, so a one-pixel line alternates in either direction.
  XDrawPoint(display, dots, gc, 0, 0);
  XDrawPoint(display, dots, gc, 1, 1);
  XFreeGC(display, gc);
  return dots;
}

}  // namespace

std::unique_ptr<ScreenOutline> ScreenOutline::On(SDL_Window* near) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!near || !SDL_GetWindowWMInfo(near, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  int event = 0, error = 0;
  if (!XShapeQueryExtension(display, &event, &error)) return nullptr;
  auto server = std::make_unique<Server>();
  server->display = display;
  ErrorTrap trap(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  server->window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
  if (!server->window) return nullptr;
  XStoreName(display, server->window, "RubberBand");
  server->dots = Dots(display, server->window);
  XSetWindowBackgroundPixmap(display, server->window, server->dots);
  // The pointer goes through it to whatever lies below.
  XShapeCombineRectangles(display, server->window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  return std::unique_ptr<ScreenOutline>(new ScreenOutline(std::move(server)));
}

ScreenOutline::ScreenOutline(std::unique_ptr<Server> server) : server_(std::move(server)) {}

ScreenOutline::~ScreenOutline() {
  ErrorTrap trap(server_->display);
  XDestroyWindow(server_->display, server_->window);
  XFreePixmap(server_->display, server_->dots);
  XFlush(server_->display);
}

void ScreenOutline::Show(int x, int y, int width, int height) {
  Display* display = server_->display;
  // X refuses a window of size 0, and the edges below need width - 1 and height - 1 to be at least
  // 0.
  width = std::max(width, 1);
  height = std::max(height, 1);
  ErrorTrap trap(display);
  XMoveResizeWindow(display, server_->window, x, y, width, height);
  // For 100 by 50 these are rows 0 and 49 and columns 0 and 99; the edges share their corners,
  // which a union of rectangles allows.
  XRectangle edges[] = {
      {0, 0, static_cast<unsigned short>(width), 1},
      {0, static_cast<short>(height - 1), static_cast<unsigned short>(width), 1},
      {0, 0, 1, static_cast<unsigned short>(height)},
      {static_cast<short>(width - 1), 0, 1, static_cast<unsigned short>(height)},
  };
  XShapeCombineRectangles(display, server_->window, ShapeBounding, 0, 0, edges, 4, ShapeSet,
                          Unsorted);
  // The shape is already set here, so the first mapping shows no filled rectangle; later calls
  // raise the window over those that came up since.
  if (!server_->shown) XMapRaised(display, server_->window);
  else XRaiseWindow(display, server_->window);
  server_->shown = true;
  XFlush(display);
}

void ScreenOutline::Hide() {
  if (!server_->shown) return;
  ErrorTrap trap(server_->display);
  XUnmapWindow(server_->display, server_->window);
  XFlush(server_->display);
  server_->shown = false;
}

}  // namespace platform::x11
