// The event handlers that every control gets at initialisation: update, menu and quick tip.
#include "engine/control.h"
#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "engine/window_proc.h"

namespace engine {

// Scenes, windows and controls whose Child is "true" are left alone; for the others Visible is set
// to "true" through the engine, by type and name.
bool Control::OnUpdate(Control& control, base::event&) {
  if (control.type == "Szene" || control.type == "Window") return true;
  if (control.Get("Child") == "true") return true;
  control.engine->Set(control.type, control.name, "Visible", "true");
  return true;
}

// The focus and a mouse press at the menu point come first, so the control has handled the press
// before the view is placed and shown.
bool Control::OnMenu(Control& control, base::event& record) {
  auto& menu = static_cast<base::menuevent&>(record);
  if (!control.HitTest(menu.x, menu.y)) return true;
  std::string menuName = control.Get("Menu");
  if (menuName.empty()) return true;
  ControlEngine& engine = *control.engine;
  engine.Set("Window", control.Get("Window"), "SetFokus", control.name);
  base::mousedownevent press;
  press.x = menu.x;
  press.y = menu.y;
  // Looked up again by name after the SetFokus, and the press is skipped when no control is found.
  if (Control* self = engine.Find(control.name)) self->HandleEvent(press);
  std::string view = engine.Get("Menu", menuName, "View");
  std::string head, rest;
  // A view that names no Type.Name shows nothing: it must not make a control of no type.
  if (!Control::SplitKey(view, head, rest)) return true;
  engine.Set(head, rest, "X", std::to_string(menu.x));
  engine.Set(head, rest, "Y", std::to_string(menu.y));
  control.CallReference(head + "." + rest + ".Visible", menuName);
  return true;
}

// The tip stands just above the pointer, measured in the quick-tip text's font.
bool Control::OnQuickTip(Control& control, base::event& record) {
  auto& tip = static_cast<base::quicktipevent&>(record);
  std::string text = control.Get("QuickTip");
  if (text.empty() || !Shell().animationOn() || !control.HitTest(tip.x, tip.y) ||
      !control.enabled || tip.show != 1)
    return true;
  int32_t px = tip.x, py = tip.y;
  std::string window = control.Get("Window");
  // For these two windows the point is shifted: 100, 50 becomes 109, 118.
  if (window == "W_Options" || window == "W_Animation") {
    px += 9;
    py += 68;
  }
  ControlEngine& engine = *control.engine;
  std::string face = engine.Get("TextOutput", "TO_QuickTip", "Font.Name");
  std::string size = engine.Get("TextOutput", "TO_QuickTip", "Font.Size");
  int w = 0, h = 0;
  // Without a measuring function w and h stay 0 and the tip is just its padding, 10 by 4.
  if (Shell().measureText)
    Shell().measureText(face.empty() ? "Tahoma" : face,
                        ParseLeadingInt(size.empty() ? "14" : size), text, w, h);
  std::string W = std::to_string(w + 10), H = std::to_string(h + 4);
  std::string tipWindow = engine.Get("Szene", "S_QuickTip", "Window");
  engine.Set("Window", tipWindow, "Width", W);
  engine.Set("Window", tipWindow, "Height", H);
  engine.Set("Window", tipWindow, "X", std::to_string(px + 3));
  // Y follows the height the engine gives back, not H. With py 200 and a stored height of 20, Y is
  // 179, so the tip ends above the pointer.
  int32_t stored = ParseLeadingInt(engine.Get("Window", tipWindow, "Height"));
  engine.Set("Window", tipWindow, "Y", std::to_string(py - stored - 1));
  // The window has its size and place before it is created; the text control is filled last and
  // shown with "screenupdate".
  engine.Set("Window", tipWindow, "Visible", "create");
  engine.Set("Szene", "S_QuickTip", "Visible", "true");
  engine.Set("TextOutput", "TO_QuickTip", "Width", W);
  engine.Set("TextOutput", "TO_QuickTip", "Height", H);
  engine.Set("TextOutput", "TO_QuickTip", "Text", text);
  engine.Set("TextOutput", "TO_QuickTip", "Visible", "screenupdate");
  return true;
}

}  // namespace engine
