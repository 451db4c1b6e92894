/*
 * Creates, places, shows and hides the native window behind a control, working from the control's
 * attributes. SetVisible is the way in: "create" runs MakeWindow once, and until then the other
 * values of visibility do nothing. An empty parentName marks a top-level window, which is shown
 * where it stands, while a child goes through Place first. A pop-up switches off its parent's
 * events, and hiding it switches them on again. Changes from outside are timed, so that a maximise
 * can find the place the window had before them.
 */
#include "ui/window.h"

#include <algorithm>

#include "engine/control_engine.h"
#include "engine/shared_values.h"

namespace ui {

namespace {

int32_t IntOf(const engine::Control& control, const char* attribute) {
  return engine::ParseLeadingInt(control.Get(attribute));
}

platform::WindowSystem& System() { return *platform::WindowSystem::Current(); }

}  // namespace

Window::Window() {
  attributeHandlers["Engine"] = &Window::OnEngine;
  attributeHandlers["Command"] = &Window::OnCommand;
  attributeHandlers["SetFokus"] = &Window::OnSetFokus;
  native.Bind(*this);
}

std::unique_ptr<engine::Control> Window::Create() { return std::make_unique<Window>(); }

Window* FindWindowControl(const std::string& name) {
  return dynamic_cast<Window*>(engine::TheEngine().Find(name));
}

bool Window::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  auto& window = static_cast<Window&>(control);
  if (value == "new") {
    window.native.minWidth = IntOf(window, "MinWidth");
    window.native.minHeight = IntOf(window, "MinHeight");
  }
  return true;
}

bool Window::OnCommand(engine::Control& control, const std::string&, const std::string& value) {
  auto& window = static_cast<Window&>(control);
  if (!window.native.created) return true;
  if (value == "Minimize") {
    window.native.Minimize();
    window.engine->Set("Button", "B_Minimize", "State", "Passiv");
  } else if (value == "Close") {
    window.native.Quit();
  }
  return true;
}

bool Window::OnSetFokus(engine::Control& control, const std::string&, const std::string& value) {
  auto& window = static_cast<Window&>(control);
  if (!window.engine->Find(value)) return false;
  if (FocusName != value) window.native.MoveFocus(0, value);
  return true;
}

// Sets created near the end, so that a throw on the way leaves the window unmade and a later
// "create" tries again. A parent has to be created before its child.
void Window::MakeWindow() {
  NativeWindow& nw = native;
  nw.parentName = Get("Parent");
  nw.title = Get("Title");
  nw.eventsEnabled = true;
  nw.backBufferFlag |= 1;
  nw.maximised = false;
  nw.restoreX = nw.restoreY = 0;
  int32_t w = IntOf(*this, "Width"), h = IntOf(*this, "Height");
  if (!nw.parentName.empty()) {
    auto* parent = dynamic_cast<Window*>(&engine->FindOrCreate("Window", nw.parentName));
    if (!parent || !parent->native.created) throw std::string("cannot create child window");
    int32_t px = IntOf(*this, "X"), py = IntOf(*this, "Y");
    if (Get("Center") == "true") {
      px = parent->native.width / 2 - w / 2;
      py = parent->native.height / 2 - h / 2;
    }
    nw.popup = Get("Style") == "Popup";
    // The parent gets no events while a pop-up stands over it, until SetVisible with "false" turns
    // them on again. A quick tip is exempt, so that the window under it stays usable.
    if (nw.popup && nw.title != "QuickTip") parent->native.eventsEnabled = false;
    CreateChildWindow(px, py, w, h, nw, parent->native);
    nw.x = px, nw.y = py;
  } else {
    nw.x = Get("X").empty() ? -1 : IntOf(*this, "X");
    nw.y = Get("Y").empty() ? -1 : IntOf(*this, "Y");
    CreateTopLevelWindow(nw.x, nw.y, w, h, nw);
  }
  nw.width = w;
  nw.height = h;
  SetInt("X", nw.x);
  SetInt("Y", nw.y);
  SetInt("Width", w);
  SetInt("Height", h);
  nw.created = true;
  if (nw.parentName.empty()) {
    ApplyBorderMask();
    OnCreated();
  }
}

bool Window::SetParentWindow(Window& parent) {
  NativeWindow& nw = native;
  if (!nw.created || !parent.native.created || nw.parentName.empty()) return false;
  // The parent pointer and name change after the system has agreed; a refusal leaves the old
  // parent in force.
  if (!System().SetParent(nw.handle, parent.native.handle)) return false;
  nw.parent = &parent.native;
  nw.parentName = parent.name;
  return true;
}

void Window::ApplyBorderMask() {
  std::string mask = Get("BorderMask");
  if (!mask.empty() && native.surface.LoadRegion(mask)) native.surface.ApplyRegion();
}

namespace {

// A tip or menu near the screen's edge moves in, so that it shows whole.
void KeepOnScreen(int32_t& x, int32_t& y, int32_t width, int32_t height) {
  const platform::Area screen = System().ScreenSize();
  // With a screen from 0 to 1000, a box 200 wide at x 900 moves to 800. One wider than the screen
  // starts at the screen's left edge, because the outer max wins.
  x = std::max(screen.x, std::min(x, screen.x + screen.width - width));
  y = std::max(screen.y, std::min(y, screen.y + screen.height - height));
}

}  // namespace

// Places a child window from its attributes; a pop-up relative to its parent on the screen.
void Window::Place(bool relayout) {
  NativeWindow& nw = native;
  // The layout runs before ReadGeometry, so that the geometry read next is the one it has just
  // worked out. An "adjust" skips it and places by the attributes as they stand.
  if (!relayout) BeforePlacing();
  ReadGeometry();
  int32_t px = x, py = y;
  if (Get("Center") == "true" && nw.parent) {
    px = nw.parent->width / 2 - width / 2;
    py = nw.parent->height / 2 - height / 2;
  }
  // A pop-up is placed in screen coordinates: with its parent at (100, 50), an offset of (250,
  // 200) becomes (350, 250).
  if (nw.popup && nw.parent) {
    platform::Area parentArea = System().Geometry(nw.parent->handle);
    px += parentArea.x;
    py += parentArea.y;
    if (name == "W_QuickTip" || relayout) {
      nw.width = width;
      nw.height = height;
      nw.surface.CreateBackBuffer(width, height);
    } else {
      nw.parent->eventsEnabled = false;
    }
  }
  platform::Area area = System().Geometry(nw.handle);
  // An ordinary child keeps the size the system reports for it; a relayout or a pop-up takes the
  // size stored in native, which the branch above may just have renewed.
  const int32_t w = relayout || nw.popup ? nw.width : area.width;
  const int32_t h = relayout || nw.popup ? nw.height : area.height;
  if (nw.parent && nw.OwnWindow()) KeepOnScreen(px, py, w, h);
  System().Move(nw.handle, px, py, w, h);
  nw.eventsEnabled = true;
}

void Window::FollowManager() {
  NativeWindow& nw = native;
  if (!nw.created || !nw.parentName.empty()) return;
  const bool held = System().Maximised(nw.handle);
  // Size messages come for many reasons, so an unchanged state ends here. WindowControl::Maximize
  // stores the state it finds after its own request, which keeps that request from being answered
  // with a second toggle.
  if (held == nw.managerMaximised) return;
  nw.managerMaximised = held;
  if (held != nw.maximised) OnManagerMaximise();
  PlaceOpenScenes();
}

void Window::NoteOutsideChange() {
  if (native.maximised || !native.parentName.empty()) return;
  const platform::Millis now = System().clock().Now();
  // The time is measured from the latest step, not the first: changes at 1000, 1400 and 1800 ms
  // count as one run and keep the place noted at 1000, while one at 2400 starts a new run.
  if (lastOutside_ < 0 || now - lastOutside_ > kOutsideSteps)
    beforeOutside_ = {IntOf(*this, "X"), IntOf(*this, "Y"), native.width, native.height};
  lastOutside_ = now;
}

platform::Area Window::PlaceBeforeMaximise() {
  const platform::Millis now = System().clock().Now();
  if (lastOutside_ >= 0 && now - lastOutside_ <= kOutsideSteps) return beforeOutside_;
  return {IntOf(*this, "X"), IntOf(*this, "Y"), native.width, native.height};
}

void Window::PlaceOpenScenes() {
  if (!engine || !native.created) return;
  const engine::AttributeNode* root = engine->MainDatabase().Root();
  const engine::AttributeNode* windows = nullptr;
  if (root)
    for (const auto& type : root->Children())
      if (type->key == "Window") windows = type.get();

  if (!windows) return;
  for (const auto& section : windows->Children()) {
    auto* scene = dynamic_cast<Window*>(engine->Find(section->key));
    // Hidden scenes are left out, as they are placed when they are next shown; pop-ups keep their
    // place on the screen.
    if (!scene || scene == this || scene->native.parent != &native || scene->native.popup ||
        !scene->native.created || !System().Visible(scene->native.handle))
      continue;
    scene->Place(false);
  }
}

void Window::SetVisible(const std::string& attribute, const std::string& value) {
  NativeWindow& nw = native;
  if (attribute == "impressum") {
    // The about screen needs no window of its own: it opens its picture window.
    if (value == "true") HandleAttribute("Impressum", value);
    return;
  }
  if (value == "create") {
    if (!nw.created) MakeWindow();
  } else if (!nw.created || value == "destroy") {
    return;
  } else if (value == "false") {
    nw.eventsEnabled = false;
    if (nw.parent && nw.popup) nw.parent->eventsEnabled = true;
    nw.Hide();
  } else if (value == "show") {
    nw.Show();
  } else if (nw.parentName.empty()) {
    if (value == "true") {
      nw.eventsEnabled = true;
      nw.Show();
    }
  } else if (value == "prepare" || value == "true" || value == "adjust") {
    // "prepare" places without showing, so the window can be filled before "true" places it again
    // and shows it.
    Place(value == "adjust");
    if (value == "true") {
      ApplyBorderMask();
      nw.Show();
    }
  }
}

}  // namespace ui
