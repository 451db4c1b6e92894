// The event handlers that every control gets at initialisation: update, menu and quick tip.
#include "engine/control.h"
#include "engine/control_engine.h"

namespace engine {

bool Control::OnUpdate(Control& control, base::event&) {
  if (control.type == "Szene" || control.type == "Window") return true;
  if (control.Get("Child") == "true") return true;
  control.engine->Set(control.type, control.name, "Visible", "true");
  return true;
}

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
  if (Control* self = engine.Find(control.name)) self->HandleEvent(press);
  std::string view = engine.Get("Menu", menuName, "View");
  std::string head, rest;
  Control::SplitKey(view, head, rest);
  engine.Set(head, rest, "X", std::to_string(menu.x));
  engine.Set(head, rest, "Y", std::to_string(menu.y));
  control.CallReference(head + "." + rest + ".Visible", menuName);
  return true;
}

// The tip is measured with the quick-tip font, which arrives with the text layer; until then a
// resting pointer shows no tip.
bool Control::OnQuickTip(Control&, base::event&) { return true; }

}  // namespace engine
