// The control base. Every control (window, scene, button, list, the player command) is a
// Control followed by its type's own fields. A type is a factory that constructs the object and
// fills the two handler tables; the base offers initialisation from the control's own database
// section, attribute dispatch, event subscription, own-attribute access, window lookup, hit
// testing, and the calls between controls. Main thread only.
//
// A control type, for example ui/button.h:
//   class Button : public engine::Control {
//    public:
//     static std::unique_ptr<engine::Control> Create();  // the factory: fills both tables
//     static bool OnVisible(engine::Control& self, const std::string& attribute,
//                           const std::string& value);    // an AttributeHandler
//     static bool OnMouseDown(engine::Control& self, base::event& record);  // an EventHandler
//     // the type's own fields
//   };
// Handlers reach the type's fields with static_cast<Button&>(self). Work that needs the name
// or the section belongs in the type's "Engine" = "new" handler; "Engine" = "delete" runs at
// teardown, before the destructor. engine/class_list.cpp names the factory.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/control_database.h"
#include "engine/control_group.h"
#include "engine/events.h"

namespace ui {
class WindowSurface;
}

namespace engine {

class Control;
class ControlEngine;

// (control, attribute name, value) -> dealt with. No caller acts on the answer.
using AttributeHandler = bool (*)(Control& control, const std::string& attribute,
                                  const std::string& value);
// (control, record) -> dealt with. A handler ends a record's delivery with record.consumed.
using EventHandler = bool (*)(Control& control, base::event& record);

// Shared do-nothing handlers: accept anything, answer true.
bool IgnoreAttribute(Control& control, const std::string& attribute, const std::string& value);
bool IgnoreEvent(Control& control, base::event& record);

// A box without owner, caption "Critical Runtime Error", one OK button; the program goes on.
void RuntimeErrorBox(const std::string& text);
void RuntimeErrorBoxIf(bool condition, const std::string& text);

class Control {
 public:
  Control() = default;
  // Virtual so that the engine, which owns controls through the base, frees the type's state.
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // --- Life cycle (called by the engine) ---
  // Binds the control to its section type.name of the engine's main database and reads its
  // settings. The engine enters the control into its live controls afterwards.
  void Init(ControlEngine& engine, const std::string& type, const std::string& name);
  // Runs the control's rules and handler for a setting; the value is not stored here.
  bool HandleAttribute(const std::string& attribute, const std::string& value);
  // Enters the control into its window's routing tables (Events list plus five fixed classes).
  void SubscribeEvents();
  // Gives the record to the control's handler for its class; false when there is none.
  bool HandleEvent(base::event& record);

  // --- Own attributes (in the control's section; missing nodes read as the empty text) ---
  std::string Get(const std::string& attribute) const;  // a direct child; "." is part of the key
  std::string GetPath(const std::string& path) const;   // a dotted path below the section
  // The writes store, then synchronise when the control is synchronised; they give "".
  std::string Set(const std::string& attribute, const std::string& value);
  std::string SetPath(const std::string& path, const std::string& value);
  std::string SetInt(const std::string& attribute, int32_t value);
  std::string SetValue(const std::string& attribute, const char* value);
  std::string SetPathValue(const std::string& path, const char* value);
  // The same reads and writes, filling a result text supplied by the caller.
  void GetAttribute(const std::string& attribute, std::string& result) const;
  void GetAttributePath(const std::string& path, std::string& result) const;
  void SetAttribute(const std::string& attribute, const std::string& value, std::string& result);
  void SetAttributePath(const std::string& path, const std::string& value, std::string& result);
  // The values of the children of the node at the path, in order; empty when it is missing.
  std::vector<std::string> GetList(const std::string& path) const;
  // A cursor over the children of type.name.path; leaves the database prefix at type.name.
  NodeIterator GetItems(const std::string& path);
  // Calls operation once per child of the node at the path, in order.
  void ForEachChild(const std::string& path,
                    const std::function<void(Control&, AttributeNode& child)>& operation);
  // Below every child of the node at the path, stores value at subPath; no synchronisation.
  void SetInEachChild(const std::string& path, const std::string& subPath,
                      const std::string& value);
  // X, Y, Width, Height from the section into the rectangle.
  void ReadGeometry();

  // --- Window and pointer ---
  // The Window control named by the own Window attribute (found or created); null when the
  // attribute is empty.
  Control* GetWindow();
  // That window's drawing surface; null without a window or window layer.
  ui::WindowSurface* GetSurface();
  // Repaints the control's rectangle as it stands.
  void Invalidate();
  bool CaptureMouse();  // false when a control already holds the window's capture
  bool ReleaseMouse();  // true when this control held it
  // Half-open test against the stored rectangle; a disabled control answers false.
  bool HitTest(int32_t px, int32_t py);
  // Updates the hover edges: enteredEdge once after coming in, leftEdge once after going out.
  bool TrackHover(int32_t px, int32_t py);

  // --- Calls between controls ---
  // The own Function reference called with the own Functionvalue.
  bool CallFunction();
  // "Type.Name.Attribute" (found or created, handler called, nothing stored) or "Name.Attribute"
  // (live controls only, through the engine's set). True when a target was reached.
  bool CallReference(const std::string& reference, const std::string& value);
  // Hands the setting to the target and gives what its handler left in that attribute.
  std::string Query(const std::string& type, const std::string& name,
                    const std::string& attribute, const std::string& value);
  // As Query with the target found by name; "" when no control of that name lives.
  std::string QueryByName(const std::string& name, const std::string& attribute,
                          const std::string& value);
  // Runs the assignments of the list at the path ("Name.Attribute.Value" or
  // "Type.Name.Attribute.Value"); nothing is stored.
  bool ExecuteList(const std::string& path);
  static bool ParseTypeNameAttribute(const std::string& text, std::string& type,
                                     std::string& name, std::string& attribute);
  static bool ParseNameAttribute(const std::string& text, std::string& name,
                                 std::string& attribute);
  // Head before the first ".", rest after it; true when both are non-empty.
  static bool SplitKey(const std::string& text, std::string& head, std::string& rest);

  // --- Command sources and item requests ---
  // Fills the source and target fields from the value and the caller attributes; true when
  // the own DragDrop.<command>.Allow admits the source.
  bool ResolveSource(const std::string& value, const std::string& command);
  // The items of the resolved source, asked one by one through its DragDrop attribute.
  std::vector<std::string> GetDragItems(const std::string& value, const std::string& command);

  // --- Diagnostics ---
  // "Control Debug Message" with the type and name, shown in RuntimeErrorBox when condition.
  void DebugMessage(bool condition, const std::string& text);

  // --- Default event handlers, entered by Init for update, menu and quick-tip records ---
  static bool OnUpdate(Control& control, base::event& record);
  static bool OnMenu(Control& control, base::event& record);
  static bool OnQuickTip(Control& control, base::event& record);

  // --- Fields ---
  std::map<base::EventClass, EventHandler> eventHandlers;  // filled by the factory
  bool subscribed = false;
  bool noMove = false;         // ScaleFlag = "nm"
  int32_t scaleMode = 1;       // Scale: "" 1, "x" 2, "y" 3, "xy" 4, "off" 0, else 5; Child 0
  std::string scaleText;       // Scale as read (glue rules for the relayout)
  std::string scaleOwner;      // ScaleControl
  AttributeNode* section = nullptr;  // type.name in the main database
  std::map<std::string, AttributeHandler> attributeHandlers;  // filled by the factory
  int32_t x = 0, y = 0, width = 0, height = 0;  // window client coordinates
  std::string type;
  std::string name;
  ControlDatabase* database = nullptr;  // not owned
  ControlEngine* engine = nullptr;      // not owned
  ControlGroup attachGroup;
  bool enabled = true;
  bool leftEdge = false, outside = true, enteredEdge = false, inside = false;
  bool mouseInside = false;
  bool synchronised = false;  // Synchronize.Enable = "true" at initialisation
  std::string sourceType, sourceName;  // of the last resolved command
  std::string targetType, targetName;  // of the last drag-and-drop command

 private:
  AttributeNode* ReadSection() const;
  Control* RoutedWindow();
  AttributeNode& OwnSection();
  void Synchronise(const std::string& attribute, const std::string& value);
  // Runs a handler call on target with this control visible in its Caller.Typ and Caller.Name;
  // the values they held before are put back afterwards.
  void CallAs(Control& target, const std::function<void()>& call);
  std::set<base::EventClass> subscribedClasses_;
};

}  // namespace engine
