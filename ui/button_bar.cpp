/*
 * Keeps one page of host controls open between two stacks of selectors. Engine "new" runs SetUp,
 * which reads the count and derives the total height; Layout's arithmetic rests on both, so it has
 * to come first. Visible "true", a new Active index and a drawing resize then all end in Layout,
 * which places the selectors and hands settings to the hosts through Deliver. The saved size is
 * the baseline from which OnResize works out how far the followers move.
 */
#include "ui/button_bar.h"

#include <algorithm>
#include <vector>

#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "ui/relayout_engine.h"
#include "ui/window_surface.h"

namespace ui {

// The cast is unchecked, so only mouse records may be routed here. The hit result is dropped and
// the record is not marked consumed.
bool HitTestMouse(engine::Control& control, base::event& record) {
  auto& mouse = static_cast<base::mouseevent&>(record);
  control.HitTest(mouse.x, mouse.y);
  return true;
}

namespace {

ButtonBar& Self(engine::Control& control) { return static_cast<ButtonBar&>(control); }

// After every deferred setting the control's geometry is written back and re-read, so that the
// section holds what the control shows.
void Deliver(const DeferredSetting& setting, engine::Control& control) {
  setting.Apply(control);
  control.SetInt("X", control.x);
  control.SetInt("Y", control.y);
  control.SetInt("Width", control.width);
  control.SetInt("Height", control.height);
  control.ReadGeometry();
  // The settings built in Layout name no group, so for them this step is skipped.
  if (setting.group) setting.group->Add(&control);
}

std::string IndexPath(int32_t index, const char* attribute) {
  return std::to_string(index) + "." + attribute;
}

}  // namespace

void HandledSetting::Apply(engine::Control& control) const {
  control.HandleAttribute(attribute, value);
}

void StoredSetting::Apply(engine::Control& control) const { control.Set(attribute, value); }

ButtonBar::ButtonBar() {
  attributeHandlers["Visible"] = &ButtonBar::OnVisible;
  attributeHandlers["Engine"] = &ButtonBar::OnEngine;
  attributeHandlers["Active"] = &ButtonBar::OnActive;
  eventHandlers[base::EventClass::MouseUp] = &engine::IgnoreEvent;
  eventHandlers[base::EventClass::MouseDown] = &HitTestMouse;
  eventHandlers[base::EventClass::MouseMove] = &HitTestMouse;
  eventHandlers[base::EventClass::Resize] = &ButtonBar::OnResize;
}

std::unique_ptr<engine::Control> ButtonBar::Create() { return std::make_unique<ButtonBar>(); }

void ButtonBar::Register(engine::ClassRegistry& registry) {
  registry.Register("ButtonBar", &Create);
}

// Showing the bar opens page 0, whatever index SetUp read. Other values are accepted without
// effect.
bool ButtonBar::OnVisible(engine::Control& control, const std::string&, const std::string& value) {
  ButtonBar& self = Self(control);
  if (value != "true") return true;
  self.active = 0;
  self.Layout(false);
  return true;
}

bool ButtonBar::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  if (value == "new") Self(control).SetUp();
  return true;
}

bool ButtonBar::OnActive(engine::Control& control, const std::string&, const std::string& value) {
  ButtonBar& self = Self(control);
  int32_t index = engine::ParseLeadingInt(value);
  // The comparison is with the index Layout has already corrected: with three selectors, 7 becomes
  // 2, and a second 7 differs from 2 and lays out again.
  if (index == self.active) return true;
  self.active = index;
  self.Layout(false);
  return true;
}

bool ButtonBar::OnResize(engine::Control& control, base::event& record) {
  ButtonBar& self = Self(control);
  const auto& resize = static_cast<const base::resizeevent&>(record);
  if (resize.kind == 3 || resize.kind == 4) return true;
  // The new size must be read before the differences below are taken; the saved fields still hold
  // the old one.
  self.ReadGeometry();
  // The bar never relays itself: only the controls whose ScaleControl names it follow.
  int32_t mode = self.scaleMode;
  self.scaleMode = 0;
  RelayoutEngine relayout(*self.engine, self.width - self.savedWidth,
                          self.height - self.savedHeight);
  relayout.SetTarget(self.name);
  relayout.SetRect(self.savedX, self.savedY, self.savedX + self.savedWidth,
                   self.savedY + self.savedHeight);
  // When the selectors are laid out again, nothing draws on the way: a selector passes places
  // that Layout then takes it from, and one drawn there (over the title strip, when the window
  // shrinks) would stay behind.
  const bool layOut = self.enabled && resize.kind != 0;
  // Mode 0 also serves kind 0, which asks for no drawing at all. A disabled bar with another kind
  // keeps the default mode, because the drawing loop below is not reached for it.
  if (resize.kind == 0 || layOut) relayout.SetRedrawMode(0);
  std::vector<engine::Control*> followers;
  if (layOut) followers = relayout.Selection();
  relayout.Run();
  // Advanced even when no layout follows, so each resize counts from the last one: widths 200,
  // 260, 250 give +60, then -10.
  self.savedWidth = self.width;
  self.savedHeight = self.height;
  self.scaleMode = mode;
  if (!layOut) return true;
  self.Layout(true);
  // Each follower draws once, where it now stands.
  for (engine::Control* follower : followers) {
    base::resizeevent draw;
    draw.relative = true;
    draw.kind = 1;
    draw.window = self.name;
    follower->HandleEvent(draw);
  }
  return true;
}

void ButtonBar::SetUp() {
  count = engine::ParseLeadingInt(Get("Count"));
  // Setup continues after the message. With a count of 0 every index range is empty and Layout
  // brings the active index to -1.
  DebugMessage(count <= 0, "\"Count\" property missing or invalid");
  active = engine::ParseLeadingInt(Get("Active"));
  std::string selectorType, selectorName;
  if (SplitKey(GetPath(IndexPath(0, "Selector")), selectorType, selectorName)) {
    engine->Set(selectorType, selectorName, "Visible", "false");
    // Selector 0 stands for all of them: four selectors at a height of 25 give 100. If index 0
    // names none, the former total stays.
    totalHeight =
        count * engine::ParseLeadingInt(engine->Get(selectorType, selectorName, "Height"));
  }
  savedWidth = width;
  savedHeight = height;
  savedX = x;
  savedY = y;
}

void ButtonBar::Layout(bool keepHidden) {
  // -1 is a valid index: every selector at the bottom and no page. Anything else outside the
  // selectors would address selectors that do not exist, so it is brought to the nearest end.
  if (active >= count || active < -1) {
    DebugMessage(true, "active number out of range");
    // With four selectors, 9 becomes 3 and -5 becomes -1.
    active = std::max(-1, std::min(active, count - 1));
  }
  // Copies, so a handler run below that changes the bar's geometry cannot shift the layout
  // halfway.
  const int32_t left = x, top = y, barHeight = height;
  const std::string window = Get("Window");
  selectors.Clear();
  // Disabling comes before enabling, so a host shared by the active page and an earlier one ends
  // up enabled.
  ApplyToHosts(0, count - 1, HandledSetting("Visible", "disable"));
  int32_t below = PlaceSelectors(0, active, left, top, false);
  ApplyToHosts(active, active, HandledSetting("Window", window));
  ApplyToHosts(active, active, HandledSetting("Visible", "enable"));
  if (!keepHidden) ApplyToHosts(active, active, HandledSetting("Visible", "true"));
  ApplyToHosts(active + 1, count - 1, HandledSetting("Visible", "disable"));
  // Starts the lower stack so that it ends at the bar's bottom edge. With top 10, height 400, four
  // selectors of 25 and index 1 active, below is 60 and the start is 60 + 400 - 100 = 360; the
  // last two stand at 360 and 385 and end at 410.
  PlaceSelectors(active + 1, count - 1, left, below + barHeight - totalHeight, true);
  // Needs both PlaceSelectors calls done, since they fill the group. The window is stored before
  // any State handler runs, because a Button reads it there to place its picture.
  ApplyToSelectors(StoredSetting("Window", window));
  ApplyToSelectors(HandledSetting("State", "Passiv"));
  std::string activeType, activeName;
  // Comes after the group was set to "Passiv", which would otherwise undo it.
  if (SplitKey(GetPath(IndexPath(active, "Selector")), activeType, activeName))
    engine->Set(activeType, activeName, "State", "Aktiv");
  if (WindowSurface* surface = GetSurface()) surface->InvalidateAll();
}

engine::Control* ButtonBar::Selector(int32_t index) {
  std::string selectorType, selectorName;
  if (!SplitKey(GetPath(IndexPath(index, "Selector")), selectorType, selectorName))
    return nullptr;
  return &engine->FindOrCreate(selectorType, selectorName);
}

// Returns the y just below the last selector placed, or top unchanged for an empty range. An index
// without a selector takes no room.
int32_t ButtonBar::PlaceSelectors(int32_t first, int32_t last, int32_t left, int32_t top,
                                  bool atBottom) {
  for (int32_t index = first; index <= last; ++index) {
    engine::Control* selector = Selector(index);
    if (!selector) continue;
    selector->SetInt("Y", top);
    selector->SetInt("X", left);
    selector->ReadGeometry();
    top += selector->height;
    // Must precede the State settings in Layout: a Button joins the two, so "State.Up" and "Aktiv"
    // lead to the attribute State.Up.Aktiv.
    selector->SetValue("Prefix", atBottom ? "State.Down" : "State.Up");
    selectors.Add(selector);
  }
  return top;
}

// An item that is neither a known control nor a Type.Name key is skipped; a valid key of an
// unknown control creates it.
void ButtonBar::ApplyToHosts(int32_t first, int32_t last, const DeferredSetting& setting) {
  for (int32_t index = first; index <= last; ++index) {
    for (const std::string& item : GetList(IndexPath(index, "Host"))) {
      engine::Control* host = engine->Find(item);
      std::string hostType, hostName;
      if (!host && SplitKey(item, hostType, hostName))
        host = &engine->FindOrCreate(hostType, hostName);
      if (host) Deliver(setting, *host);
    }
  }
}

void ButtonBar::ApplyToSelectors(const DeferredSetting& setting) {
  // A copy: a selector's handler must not change the list being walked.
  std::vector<engine::Control*> members(selectors.Begin(), selectors.End());
  for (engine::Control* selector : members) Deliver(setting, *selector);
}

}  // namespace ui
