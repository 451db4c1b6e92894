/*
 * Binds a control to its section in the attribute tree and carries settings, events and pointer
 * positions to it. Init comes first, since the other methods rely on the type, name, database and
 * engine it stores. Settings then arrive through HandleAttribute, which also enters the control
 * into its window's routing as soon as that is possible, and records arrive through HandleEvent.
 * Both look up a handler in the control's tables. Reads and writes of own attributes go through
 * the section, and the rectangle fields are a copy that ReadGeometry refreshes from it.
 */
#include "engine/control.h"

#include <cstdio>
#include <iostream>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "engine/window_routing.h"
#include "platform/windows/message_box.h"

namespace engine {

bool IgnoreAttribute(Control&, const std::string&, const std::string&) { return true; }

bool IgnoreEvent(Control&, base::event&) { return true; }

void RuntimeErrorBox(const std::string& text) {
  platform::ShowMessageBox({"Critical Runtime Error", text, platform::BoxIcon::None,
                            platform::BoxButtons::Ok});
}

void RuntimeErrorBoxIf(bool condition, const std::string& text) {
  if (condition) RuntimeErrorBox(text);
}

namespace {

// The words must match exactly: "XY" is not "xy" and falls through to 5.
int32_t ScaleModeOf(const std::string& scale) {
  if (scale.empty()) return 1;
  if (scale == "x") return 2;
  if (scale == "y") return 3;
  if (scale == "xy") return 4;
  if (scale == "off") return 0;
  return 5;  // glue rules
}

}  // namespace

void Control::Init(ControlEngine& owner, const std::string& controlType,
                   const std::string& controlName) {
  enabled = true;
  engine = &owner;
  database = &owner.MainDatabase();
  // An empty full key counts as a missing section. The control still works then: the box below
  // reports it, and ReadSection and OwnSection look for the section again later.
  std::string full = database->FullKey(controlType + "." + controlName);
  section = full.empty() ? nullptr : database->Find(controlType + "." + controlName);
  type = controlType;
  name = controlName;
  // Type and name must be set before this, because the message is built from them.
  DebugMessage(section == nullptr, "init : control db section not");
  subscribed = false;
  ReadGeometry();
  if (type == "Szene") engine->Set("Window", Get("Window"), "Visible", "true");
  scaleText = Get("Scale");
  // Child = "true" wins over whatever Scale says, yet scaleText keeps the text as read.
  scaleMode = Get("Child") == "true" ? 0 : ScaleModeOf(scaleText);
  scaleOwner = Get("ScaleControl");
  noMove = Get("ScaleFlag") == "nm";
  synchronised = GetPath("Synchronize.Enable") == "true";
  // The hover state starts as outside with no edge pending, so a first pointer position beyond the
  // rectangle does not report a leave.
  leftEdge = false;
  outside = true;
  enteredEdge = false;
  inside = false;
  mouseInside = false;
  sourceType.clear();
  sourceName.clear();
  targetType.clear();
  targetName.clear();
  // These assignments replace entries the factory made for the same three classes, since Init runs
  // on the finished object.
  eventHandlers[base::EventClass::Update] = &Control::OnUpdate;
  eventHandlers[base::EventClass::Menu] = &Control::OnMenu;
  eventHandlers[base::EventClass::QuickTip] = &Control::OnQuickTip;
}

bool Control::HandleAttribute(const std::string& attribute, const std::string& value) {
  if (attribute == "Attach") {
    if (engine) attachGroup.AddByName(*engine, value);
  } else if (attribute == "Visible") {
    // A disabled control drops a request to show it before its handler runs. "enable" only lifts
    // that block and still goes on to the handler; showing the control takes a further setting.
    if (!enabled && (value == "true" || value == "screenupdate")) return false;
    if (value == "disable") enabled = false;
    if (value == "enable") enabled = true;
  }
  auto handler = attributeHandlers.find(attribute);
  if (handler != attributeHandlers.end()) {
    // Refreshed before the call so that the handler sees the rectangle as the section has it now,
    // not as it was at Init.
    ReadGeometry();
    handler->second(*this, attribute, value);
  }
  // Tried again with each setting that gets this far, until the window and the routing exist.
  if (!subscribed) SubscribeEvents();
  return true;
}

void Control::SubscribeEvents() {
  // Leaving early keeps subscribed false, so a later setting tries again. Testing Window here also
  // keeps GetWindow from printing its diagnostic for a control without one.
  if (Get("Window").empty() || !engine || !engine->Routing()) return;
  Control* window = GetWindow();
  if (!window) return;
  WindowRouting& routing = *engine->Routing();
  // A class named twice (or also among the fixed five) is entered once, so no record is
  // delivered to the control twice.
  auto subscribe = [&](base::EventClass eventClass) {
    if (subscribedClasses_.insert(eventClass).second) routing.Subscribe(*window, eventClass, *this);
  };
  for (NodeIterator item = GetItems("Events"); !item.AtEnd(); item.Next()) {
    // Event names the engine does not know are skipped.
    if (auto eventClass = engine->EventType(item.value)) subscribe(*eventClass);
  }
  for (base::EventClass fixed : {base::EventClass::Resize, base::EventClass::Move,
                                 base::EventClass::Update, base::EventClass::Menu,
                                 base::EventClass::QuickTip})
    subscribe(fixed);
  subscribed = true;
}

bool Control::HandleEvent(base::event& record) {
  auto handler = eventHandlers.find(record.eventClass);
  if (handler == eventHandlers.end()) return false;
  return handler->second(*this, record);
}

// --- Own attributes ---

std::string Control::Get(const std::string& attribute) const {
  const AttributeNode* own = ReadSection();
  return own ? own->ChildValue(attribute) : std::string();
}

std::string Control::GetPath(const std::string& path) const {
  const AttributeNode* own = ReadSection();
  const AttributeNode* node = own ? own->FindAddress(path) : nullptr;
  return node ? node->value : std::string();
}

// A control whose section was missing at its initialisation reads the section once something
// has stored it, and makes it at its own first write, so that its answers can be read back.
AttributeNode* Control::ReadSection() const {
  // A section found here is not remembered, so each read looks it up again until a write stores
  // the pointer in OwnSection.
  if (section || !database) return section;
  return database->Find(type + "." + name);
}

AttributeNode& Control::OwnSection() {
  if (!section) section = database->Find(type + "." + name);
  if (!section) {
    database->SetAbsolute(type + "." + name, "");
    section = database->Find(type + "." + name);
  }
  return *section;
}

void Control::Synchronise(const std::string& attribute, const std::string& value) {
  if (synchronised && engine) engine->Synchronize(type, name, attribute, value);
}

std::string Control::Set(const std::string& attribute, const std::string& value) {
  OwnSection().SetAttribute(attribute, value);
  Synchronise(attribute, value);
  return {};
}

// SetPath("Caller.Name", v) sets Name below the child Caller, making both if missing, whereas Set
// with the same text makes one child whose key is "Caller.Name".
std::string Control::SetPath(const std::string& path, const std::string& value) {
  OwnSection().AddPath(path, value);
  Synchronise(path, value);
  return {};
}

std::string Control::SetInt(const std::string& attribute, int32_t value) {
  return Set(attribute, std::to_string(value));
}

std::string Control::SetValue(const std::string& attribute, const char* value) {
  // A null pointer is stored as the empty text; building a std::string from null is undefined.
  return Set(attribute, value ? value : "");
}

std::string Control::SetPathValue(const std::string& path, const char* value) {
  return SetPath(path, value ? value : "");
}

void Control::GetAttribute(const std::string& attribute, std::string& result) const {
  result = Get(attribute);
}

void Control::GetAttributePath(const std::string& path, std::string& result) const {
  result = GetPath(path);
}

void Control::SetAttribute(const std::string& attribute, const std::string& value,
                           std::string& result) {
  result = Set(attribute, value);
}

void Control::SetAttributePath(const std::string& path, const std::string& value,
                               std::string& result) {
  result = SetPath(path, value);
}

std::vector<std::string> Control::GetList(const std::string& path) const {
  std::vector<std::string> values;
  const AttributeNode* own = ReadSection();
  const AttributeNode* node = own ? own->FindAddress(path) : nullptr;
  if (node)
    for (const auto& child : node->Children()) values.push_back(child->value);
  return values;
}

NodeIterator Control::GetItems(const std::string& path) {
  // The path is resolved below the prefix, so the prefix has to be set first.
  database->SetPrefix(type + "." + name);
  return database->Children(path);
}

void Control::ForEachChild(const std::string& path,
                           const std::function<void(Control&, AttributeNode&)>& operation) {
  AttributeNode* own = ReadSection();
  AttributeNode* node = own ? own->FindAddress(path) : nullptr;
  if (!node) return;
  // Going by index and reading the size anew lets the operation append children to this node,
  // which are then visited too; an iterator would not survive the vector growing. The operation
  // must not delete the node itself.
  for (size_t i = 0; i < node->Children().size(); ++i) operation(*this, *node->Children()[i]);
}

void Control::SetInEachChild(const std::string& path, const std::string& subPath,
                             const std::string& value) {
  AttributeNode* own = ReadSection();
  AttributeNode* node = own ? own->FindAddress(path) : nullptr;
  if (!node) return;
  // AddPath only adds below the child, so the list being walked does not change.
  for (const auto& child : node->Children()) child->AddPath(subPath, value);
}

void Control::ReadGeometry() {
  x = ParseLeadingInt(Get("X"));
  y = ParseLeadingInt(Get("Y"));
  width = ParseLeadingInt(Get("Width"));
  height = ParseLeadingInt(Get("Height"));
}

// --- Window and pointer ---

Control* Control::GetWindow() {
  std::string window = Get("Window");
  if (window.empty()) {
    std::cout << "FATAL : get_gc -> window not found for" << name << std::endl;
    return nullptr;
  }
  return &engine->FindOrCreate("Window", window);
}

// The window for the layer calls, found or created the same way, without the diagnostic line.
Control* Control::RoutedWindow() {
  std::string window = Get("Window");
  if (window.empty() || !engine->Routing()) return nullptr;
  return &engine->FindOrCreate("Window", window);
}

ui::WindowSurface* Control::GetSurface() {
  Control* window = RoutedWindow();
  // RoutedWindow gives null when there is no routing, so a window here means Routing() can be
  // used.
  return window ? engine->Routing()->Surface(*window) : nullptr;
}

void Control::Invalidate() {
  if (Control* window = RoutedWindow())
    engine->Routing()->InvalidateArea(*window, x, y, width, height);
}

bool Control::CaptureMouse() {
  Control* window = RoutedWindow();
  return window && engine->Routing()->SetCapture(*window, *this);
}

bool Control::ReleaseMouse() {
  Control* window = RoutedWindow();
  return window && engine->Routing()->ReleaseCapture(*window, *this);
}

// With x = 10 and width = 20, the columns 10 to 29 hit and 30 does not; a width or height of zero
// never hits. A disabled control leaves mouseInside at its last value.
bool Control::HitTest(int32_t px, int32_t py) {
  if (!enabled) return false;
  // 64-bit sums: a rectangle at the edge of the range must not wrap.
  mouseInside = px >= x && int64_t{px} < int64_t{x} + width && py >= y &&
                int64_t{py} < int64_t{y} + height;
  return mouseInside;
}

// Coming from outside, positions in, in, out, out give enteredEdge, nothing, leftEdge, nothing.
// Each edge is worked out from the old inside or outside flag, so it must be set before that flag
// changes. While the control is disabled all four flags stay as they are, and the next edge is
// measured against them.
bool Control::TrackHover(int32_t px, int32_t py) {
  if (!enabled) return false;
  if (HitTest(px, py)) {
    leftEdge = false;
    outside = false;
    enteredEdge = !inside;
    inside = true;
  } else {
    enteredEdge = false;
    inside = false;
    leftEdge = !outside;
    outside = true;
  }
  return true;
}

bool Control::SplitKey(const std::string& text, std::string& head, std::string& rest) {
  return ParseNameAttribute(text, head, rest) && !head.empty() && !rest.empty();
}

void Control::DebugMessage(bool condition, const std::string& text) {
  std::string message = "Control Debug Message\n\nTyp     : " + type + "\nName    : " + name +
                        "\n\n" + text;
  RuntimeErrorBoxIf(condition, message);
}

}  // namespace engine
