// Calls between controls: references, queries and item lists.
#include "engine/control.h"
#include "engine/control_engine.h"

namespace engine {

// Cuts at the first two dots only, so further dots stay in the attribute: "Button.ok.Pos.X" gives
// "Button", "ok" and "Pos.X". With fewer than two dots the outputs are left untouched and
// CallReference goes on to the two-part form.
bool Control::ParseTypeNameAttribute(const std::string& text, std::string& typePart,
                                     std::string& namePart, std::string& attribute) {
  size_t first = text.find('.');
  size_t second = first == std::string::npos ? std::string::npos : text.find('.', first + 1);
  if (second == std::string::npos) return false;
  typePart = text.substr(0, first);
  namePart = text.substr(first + 1, second - first - 1);
  attribute = text.substr(second + 1);
  return true;
}

bool Control::ParseNameAttribute(const std::string& text, std::string& namePart,
                                 std::string& attribute) {
  size_t dot = text.find('.');
  if (dot == std::string::npos) {
    namePart = text;
    attribute.clear();
    return false;
  }
  namePart = text.substr(0, dot);
  attribute = text.substr(dot + 1);
  return true;
}

// While call runs, the target's Caller.Typ and Caller.Name hold this control's type and name, so
// its handler can tell who is asking.
void Control::CallAs(Control& target, const std::function<void()>& call) {
  // Saved and put back, so that a nested call does not erase the outer caller's identity.
  std::string outerType = target.GetPath("Caller.Typ");
  std::string outerName = target.GetPath("Caller.Name");
  target.SetPath("Caller.Typ", type);
  target.SetPath("Caller.Name", name);
  call();
  target.SetPath("Caller.Typ", outerType);
  target.SetPath("Caller.Name", outerName);
}

bool Control::CallFunction() { return CallReference(Get("Function"), Get("Functionvalue")); }

// The form of the reference picks the route. "Scene.main.Visible" creates main when it is not live
// and hands the value straight to its handler. "main.Visible" needs a live main and goes through
// engine->Set, which also stores the value and may run the synchronisation table.
bool Control::CallReference(const std::string& reference, const std::string& value) {
  if (reference.empty() || value.empty()) return false;
  std::string targetTypePart, targetNamePart, attribute;
  if (ParseTypeNameAttribute(reference, targetTypePart, targetNamePart, attribute)) {
    Control& target = engine->FindOrCreate(targetTypePart, targetNamePart);
    CallAs(target, [&] { target.HandleAttribute(attribute, value); });
    return true;
  }
  ParseNameAttribute(reference, targetNamePart, attribute);
  Control* target = engine->Find(targetNamePart);
  if (!target) return false;
  // A two-part reference carries no type, so the live control's own type completes the database
  // address.
  CallAs(*target, [&] { engine->Set(target->type, targetNamePart, attribute, value); });
  return true;
}

// The handler runs before the attribute is read back, so it can work out the answer from value
// first. Unlike in CallReference, an empty value is passed on.
std::string Control::Query(const std::string& targetType, const std::string& targetName,
                           const std::string& attribute, const std::string& value) {
  if (targetType.empty() || targetName.empty() || attribute.empty()) return {};
  Control& target = engine->FindOrCreate(targetType, targetName);
  CallAs(target, [&] { target.HandleAttribute(attribute, value); });
  return target.Get(attribute);
}

std::string Control::QueryByName(const std::string& targetName, const std::string& attribute,
                                 const std::string& value) {
  if (targetName.empty() || attribute.empty()) return {};
  // Only a live control answers: asking a name must not create a control of the caller's type.
  Control* target = engine->Find(targetName);
  if (!target) return {};
  CallAs(*target, [&] { target->HandleAttribute(attribute, value); });
  return target->Get(attribute);
}

// Items have the form RunAssignment takes, and they are delivered without CallAs, so the Caller
// fields are not set here. An empty list also gives true.
bool Control::ExecuteList(const std::string& path) {
  for (const std::string& item : GetList(path)) engine->RunAssignment(item);
  return true;
}

}  // namespace engine
