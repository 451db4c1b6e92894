/*
 * Resizes a window by its grip while showing only an outline until the button is released. A press
 * on the grip takes the mouse capture and arms the sizer; each move works out a limited size and
 * redraws the band from the native window's corner. The release first disarms, which removes the
 * band and gives the capture back, and then hands the last size to the native window. ResetFrame
 * ends a drag without resizing.
 */
#include "ui/window_sizer.h"

#include <algorithm>
#include <utility>

#include "ui/native_window.h"

namespace ui {

namespace {

const std::pair<const char*, engine::AttributeHandler> kAttributeHandlers[] = {
    {"Visible", &engine::IgnoreAttribute},
    {"Engine", &engine::IgnoreAttribute},
    {"ResetFrame", &WindowSizer::OnResetFrame},
};

const std::pair<base::EventClass, engine::EventHandler> kEventHandlers[] = {
    {base::EventClass::MouseDown, &WindowSizer::OnMouseDown},
    {base::EventClass::MouseMove, &WindowSizer::OnMouseMove},
    {base::EventClass::MouseUp, &WindowSizer::OnMouseUp},
};

WindowSizer& Self(engine::Control& control) { return static_cast<WindowSizer&>(control); }

platform::WindowSystem* System() { return platform::WindowSystem::Current(); }

// The pointer's coordinate as a new size: at most what keeps the grip within the work area
// (which ends at `limit` from the window's edge), at least the minimum.
int32_t SizeFromPointer(int32_t pointer, int32_t limit, int32_t minimum) {
  // The minimum is applied last and so wins over the limit: pointer 900, limit 800, minimum 600
  // gives 800, but with limit 500 the result is 600.
  return std::max(std::min(pointer, limit), minimum);
}

}  // namespace

// The outline is shown by the window system, not by this control, so it has to be taken down when
// the control goes in the middle of a drag.
WindowSizer::~WindowSizer() { EraseBand(); }

std::unique_ptr<engine::Control> WindowSizer::Create() {
  auto sizer = std::make_unique<WindowSizer>();
  for (const auto& [attribute, handler] : kAttributeHandlers)
    sizer->attributeHandlers[attribute] = handler;
  for (const auto& [eventClass, handler] : kEventHandlers)
    sizer->eventHandlers[eventClass] = handler;
  return sizer;
}

void WindowSizer::Register(engine::ClassRegistry& registry) {
  registry.Register("WindowSizer", &Create);
}

NativeWindow* WindowSizer::Native() {
  engine::Control* window = GetWindow();
  return window ? NativeWindowOf(*window) : nullptr;
}

// --- The rubber band ---

void WindowSizer::DrawBand() {
  if (!System()) return;
  System()->ShowOutline({band.left, band.top, band.right - band.left, band.bottom - band.top});
  bandDrawn = true;
}

void WindowSizer::EraseBand() {
  // The flag makes a second call harmless: HideOutline runs only for a band that was shown.
  if (bandDrawn && System()) System()->HideOutline();
  bandDrawn = false;
}

void WindowSizer::Disarm() {
  if (moved) EraseBand();
  moved = false;
  armed = false;
  ReleaseMouse();
}

// --- Handlers ---

bool WindowSizer::OnMouseDown(engine::Control& control, base::event& record) {
  WindowSizer& self = Self(control);
  auto& press = static_cast<base::mouseevent&>(record);
  // The hit test comes first, so a press outside the grip never takes the capture.
  if (!self.HitTest(press.x, press.y) || !self.CaptureMouse()) return false;
  self.armed = true;
  self.moved = false;
  self.bandDrawn = false;
  return true;
}

bool WindowSizer::OnMouseMove(engine::Control& control, base::event& record) {
  WindowSizer& self = Self(control);
  NativeWindow* native = self.Native();
  if (!self.armed || !native || !System()) return true;
  auto& move = static_cast<base::mouseevent&>(record);
  self.moved = true;
  // A grip dragged under a panel could not be reached again.
  const platform::Area work = System()->WorkArea();
  // Pointer positions count from the window's corner, so the work area's end is converted too: an
  // area ending at 1920 and a window at x 300 leave a limit of 1620.
  self.newWidth = SizeFromPointer(move.x, work.x + work.width - native->x, native->minWidth);
  self.newHeight = SizeFromPointer(move.y, work.y + work.height - native->y, native->minHeight);
  std::string size = self.Get("Size");
  if (size == "h") self.newWidth = native->width;
  if (size == "v") self.newHeight = native->height;
  self.band = {native->x, native->y, native->x + self.newWidth, native->y + self.newHeight};
  self.DrawBand();
  return true;
}

bool WindowSizer::OnMouseUp(engine::Control& control, base::event&) {
  WindowSizer& self = Self(control);
  if (!self.armed) return true;
  // Disarm clears this flag, so it is read beforehand; a click without a move then leaves the size
  // alone.
  bool moved = self.moved;
  self.Disarm();
  NativeWindow* native = self.Native();
  if (!moved || !native) return true;
  // "h" follows only the height, "v" only the width; any other word both, as the drag showed.
  std::string size = self.Get("Size");
  native->TakeUserSize(size == "h" ? native->width : self.newWidth,
                       size == "v" ? native->height : self.newHeight);
  return true;
}

bool WindowSizer::OnResetFrame(engine::Control& control, const std::string&, const std::string&) {
  WindowSizer& self = Self(control);
  if (self.armed) self.Disarm();
  return true;
}

}  // namespace ui
