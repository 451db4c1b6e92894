// What the control base needs of the window layer: routing tables, the drawing surface, repaint
// and mouse capture of a Window control. The window layer implements it and hands it to the
// engine; tests use a fake.
#pragma once

#include "engine/events.h"

namespace ui {
class WindowSurface;
}

namespace engine {

class Control;

class WindowRouting {
 public:
  virtual ~WindowRouting() = default;
  // Appends control to the window's routing list for the class (subscription order).
  virtual void Subscribe(Control& window, base::EventClass eventClass, Control& control) = 0;
  // The window's drawing surface, or null when it has none yet.
  virtual ui::WindowSurface* Surface(Control& window) = 0;
  // Asks the window to repaint the rectangle (window client coordinates).
  virtual void InvalidateArea(Control& window, int x, int y, int width, int height) = 0;
  // False when a control (this one included) already holds the window's capture.
  virtual bool SetCapture(Control& window, Control& control) = 0;
  // True when control held the capture and released it.
  virtual bool ReleaseCapture(Control& window, Control& control) = 0;
};

}  // namespace engine
