/*
 * Swaps the class cursor of the control's own window and puts the former one back. Engine "new"
 * fills cursor from File, Set stores the window's present class cursor in savedCursor before
 * installing its own, and Reset installs the stored one again, so the three depend on running in
 * that order. Set and Reset look the window up afresh on each call.
 */
#include "ui/cursor_control.h"

#include "platform/windows/cursor_file.h"
#include "platform/windows/window_system.h"
#include "ui/native_window.h"

namespace ui {

namespace {

// The system window of the control's own window, or 0.
platform::WindowId WindowHandleOf(engine::Control& control) {
  // The attribute is tested first, so GetWindow is called only for a control that names a window.
  engine::Control* window = control.Get("Window").empty() ? nullptr : control.GetWindow();
  NativeWindow* native = window ? NativeWindowOf(*window) : nullptr;
  return native ? native->handle : 0;
}

}  // namespace

Cursor::Cursor() {
  attributeHandlers["Visible"] = &engine::IgnoreAttribute;
  attributeHandlers["Engine"] = &Cursor::OnEngine;
  attributeHandlers["Set"] = &Cursor::OnSet;
  attributeHandlers["Reset"] = &Cursor::OnReset;
}

std::unique_ptr<engine::Control> Cursor::Create() { return std::make_unique<Cursor>(); }

bool Cursor::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  auto& self = static_cast<Cursor&>(control);
  if (value == "new") {
    self.savedCursor = nullptr;
    self.cursor = platform::LoadCursorFile(self.Get("File"));
  } else if (value == "delete") {
    self.cursor = nullptr;
  }
  return true;
}

bool Cursor::OnSet(engine::Control& control, const std::string&, const std::string&) {
  auto& self = static_cast<Cursor&>(control);
  platform::WindowSystem* system = platform::WindowSystem::Current();
  if (!self.cursor || !system) return false;
  platform::WindowId handle = WindowHandleOf(self);
  if (!handle) return false;
  // Read before the next line overwrites it; the other way round the saved cursor would be this
  // control's own.
  self.savedCursor = system->ClassCursor(handle);
  system->SetClassCursor(handle, self.cursor);
  return true;
}

bool Cursor::OnReset(engine::Control& control, const std::string&, const std::string&) {
  auto& self = static_cast<Cursor&>(control);
  platform::WindowSystem* system = platform::WindowSystem::Current();
  platform::WindowId handle = system ? WindowHandleOf(self) : 0;
  if (self.savedCursor && handle) system->SetClassCursor(handle, self.savedCursor);
  return false;
}

}  // namespace ui
