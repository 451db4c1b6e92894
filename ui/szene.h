// The Szene control type: one window with the controls shown in it. Visible "true" opens it
// (the first time creating its window and attaching its controls), "false" closes it; Status
// tells which. And the Dialog type, which ignores everything.
#pragma once

#include <memory>
#include <string>

#include "engine/control.h"

namespace ui {

class Szene : public engine::Control {
 public:
  Szene();
  static std::unique_ptr<engine::Control> Create();
  static bool OnVisible(engine::Control& control, const std::string& attribute,
                        const std::string& value);

  bool loaded = false;

 private:
  void OpenFirst();
  void OpenAgain();
  void Close();
  // Runs the items "Name.Attribute.Value" of the list on the live controls they name.
  void ApplySettings(const std::string& list);
};

std::unique_ptr<engine::Control> CreateDialog();

}  // namespace ui
