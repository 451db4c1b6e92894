// The ButtonBar control: a column of selector buttons of which one is active, like a stack of
// folded panels. Selectors up to the active one stack from the top edge, the rest from the
// bottom edge, and the space between shows the active selector's page: its host controls are
// enabled and shown, every other page's hosts are disabled. Controls whose ScaleControl names
// the bar follow its resizes.
//
// Handlers: Visible, Engine, Active; mouse down, move and up, resize records. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "engine/control_group.h"

namespace ui {

// Records whether the pointer is inside the control; the record goes on to the others. Shared
// by the types that only need to know where the pointer is.
bool HitTestMouse(engine::Control& control, base::event& record);

// An attribute and a value handed to every control of a host list or of the selector group.
class DeferredSetting {
 public:
  DeferredSetting(std::string attribute, std::string value, engine::ControlGroup* group = nullptr)
      : group(group), attribute(std::move(attribute)), value(std::move(value)) {}
  virtual ~DeferredSetting() = default;
  virtual void Apply(engine::Control& control) const = 0;

  engine::ControlGroup* group;  // joined by every control the setting reaches; not owned
  std::string attribute;
  std::string value;
};

// The control's handler runs; the value is not stored.
class HandledSetting : public DeferredSetting {
 public:
  using DeferredSetting::DeferredSetting;
  void Apply(engine::Control& control) const override;
};

// The value is stored in the control's section; no handler runs.
class StoredSetting : public DeferredSetting {
 public:
  using DeferredSetting::DeferredSetting;
  void Apply(engine::Control& control) const override;
};

class ButtonBar : public engine::Control {
 public:
  ButtonBar();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  static bool OnActive(engine::Control& control, const std::string&, const std::string& value);
  static bool OnResize(engine::Control& control, base::event& record);

  int32_t count = 0;
  int32_t active = 0;
  engine::ControlGroup selectors;  // placed by the last layout
  int32_t totalHeight = 0;         // count x the Height of selector 0
  int32_t savedWidth = 0, savedHeight = 0, savedX = 0, savedY = 0;

 private:
  void SetUp();
  void Layout(bool keepHidden);
  int32_t PlaceSelectors(int32_t first, int32_t last, int32_t left, int32_t top, bool atBottom);
  void ApplyToHosts(int32_t first, int32_t last, const DeferredSetting& setting);
  void ApplyToSelectors(const DeferredSetting& setting);
  // The selector button of the index (Type.Name in i.Selector), found or created; null when
  // the index names none.
  engine::Control* Selector(int32_t index);
};

}  // namespace ui
