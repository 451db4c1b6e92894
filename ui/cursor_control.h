// The Cursor control type: one mouse cursor from a cursor file (static or animated), made the
// cursor of its window on request. Routing sets it while the mouse is over a control that names
// it, and puts the window's arrow back otherwise.
#pragma once

#include <memory>
#include <string>

#include "engine/control.h"
#include "platform/windows/window_backend.h"

namespace ui {

class Cursor : public engine::Control {
 public:
  Cursor();
  static std::unique_ptr<engine::Control> Create();

  // "new": loads File; "delete": drops the cursor.
  static bool OnEngine(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  // Makes the cursor its window's class cursor and keeps the one it replaced; not handled
  // without a cursor.
  static bool OnSet(engine::Control& control, const std::string& attribute,
                    const std::string& value);
  // Puts the kept cursor back; answers not handled.
  static bool OnReset(engine::Control& control, const std::string& attribute,
                      const std::string& value);

  std::shared_ptr<platform::CursorShape> cursor;
  std::shared_ptr<platform::CursorShape> savedCursor;
};

}  // namespace ui
