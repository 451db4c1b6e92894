/*
 * Turns a press in a window's top strip into a drag of that window. The press arms the mover and
 * keeps the pressed point; each armed move places the window so that this point stays under the
 * pointer, and the release disarms. The new place is written both to the window control's X and Y
 * and to the native window's fields, which later drags start from. At creation the mover can take
 * its geometry from another control.
 */
#include "ui/window_mover.h"

#include <utility>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "ui/native_window.h"

namespace ui {

namespace {

const std::pair<const char*, engine::AttributeHandler> kAttributeHandlers[] = {
    {"Visible", &engine::IgnoreAttribute},
    {"Engine", &WindowMover::OnEngine},
};

const std::pair<base::EventClass, engine::EventHandler> kEventHandlers[] = {
    {base::EventClass::MouseDown, &WindowMover::OnMouseDown},
    {base::EventClass::MouseMove, &WindowMover::OnMouseMove},
    {base::EventClass::MouseUp, &WindowMover::OnMouseUp},
};

WindowMover& Self(engine::Control& control) { return static_cast<WindowMover&>(control); }

// The strip of the ordinary movers: between the logo and the window's own buttons.
constexpr int32_t kStripLeft = 221;
constexpr int32_t kStripRightMargin = 120;
constexpr int32_t kStripHeight = 68;

}  // namespace

std::unique_ptr<engine::Control> WindowMover::Create() {
  auto mover = std::make_unique<WindowMover>();
  for (const auto& [attribute, handler] : kAttributeHandlers)
    mover->attributeHandlers[attribute] = handler;
  for (const auto& [eventClass, handler] : kEventHandlers)
    mover->eventHandlers[eventClass] = handler;
  return mover;
}

void WindowMover::Register(engine::ClassRegistry& registry) {
  registry.Register("WindowMover", &Create);
}

// Acts only on "new" and only when Like splits into a type and a name; in other cases the mover's
// geometry stays as it was.
bool WindowMover::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  WindowMover& self = Self(control);
  std::string likeType, likeName;
  if (value != "new" || !engine::Control::SplitKey(self.Get("Like"), likeType, likeName))
    return true;
  for (const char* attribute : {"X", "Y", "Width", "Height"}) {
    // A control without stored geometry leaves the mover's own value.
    std::string stored = self.engine->Get(likeType, likeName, attribute);
    if (!stored.empty()) self.Set(attribute, stored);
  }
  self.ReadGeometry();
  return true;
}

bool WindowMover::InGrabStrip(int32_t px, int32_t py, int32_t windowWidth) const {
  if (name == "WM_ExchangeMover")
    return px >= 1 && px < windowWidth && py < engine::ParseLeadingInt(Get("Down"));
  // In a window 800 wide this accepts px 221 to 679 with py up to 67; at 341 wide or less no px
  // fits.
  return px >= kStripLeft && px < windowWidth - kStripRightMargin && py < kStripHeight;
}

bool WindowMover::OnMouseDown(engine::Control& control, base::event& record) {
  WindowMover& self = Self(control);
  auto& press = static_cast<base::mouseevent&>(record);
  engine::Control* window = self.GetWindow();
  NativeWindow* native = window ? NativeWindowOf(*window) : nullptr;
  if (!native || !self.InGrabStrip(press.x, press.y, native->width)) return false;
  self.armed = true;
  self.pressX = press.x;
  self.pressY = press.y;
  return true;
}

bool WindowMover::OnMouseMove(engine::Control& control, base::event& record) {
  WindowMover& self = Self(control);
  if (!self.armed) return true;
  auto& move = static_cast<base::mouseevent&>(record);
  engine::Control* window = self.GetWindow();
  NativeWindow* native = window ? NativeWindowOf(*window) : nullptr;
  // Button 0 means that nothing is held any more, so a release that never reached OnMouseUp cannot
  // leave the window following the pointer.
  if (move.button == 0 || !native || !native->handle) {
    self.armed = false;
    return true;
  }
  // The fallback adds the pointer's travel inside the window to the stored place: X 100, pressed
  // at 300, now at 310 gives 110.
  int32_t nx = engine::ParseLeadingInt(window->Get("X")) + move.x - self.pressX;
  int32_t ny = engine::ParseLeadingInt(window->Get("Y")) + move.y - self.pressY;
  platform::WindowSystem& system = *platform::WindowSystem::Current();
  // The pointer on the screen, where the server tells it, keeps the pressed point under it
  // while moves are still on their way (a window manager's lag, a move from outside).
  int sx = 0, sy = 0;
  if (system.CursorPosition(sx, sy)) {
    nx = sx - self.pressX;
    ny = sy - self.pressY;
  }
  // Move takes a size as well, so the current one is read and passed back unchanged.
  platform::Area area = system.Geometry(native->handle);
  system.Move(native->handle, nx, ny, area.width, area.height);
  system.Raise(native->handle);
  window->SetInt("X", nx);
  window->SetInt("Y", ny);
  self.ReadGeometry();
  // WindowSizer measures its band and limits from these fields, so they must agree with X and Y.
  native->x = nx;
  native->y = ny;
  return true;
}

bool WindowMover::OnMouseUp(engine::Control& control, base::event&) {
  Self(control).armed = false;
  return true;
}

}  // namespace ui
