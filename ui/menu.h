// The Menu control: one context menu. Its section lists the commands (row text, icon, what each
// runs) and the rules that offer commands for the selection of the list or tree control that
// asks; before every opening the PopUp hands it that control's name as Selection and the menu
// rewrites each command's Status to "enable" or "disable". It draws nothing. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/class_registry.h"
#include "engine/control.h"

namespace ui {

class Menu : public engine::Control {
 public:
  Menu();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  // Value: the calling control's name; not handled when no live control bears it.
  static bool OnSelection(engine::Control& control, const std::string&, const std::string& value);

  // Sets Commands.<command>.Status = "enable" when the caller supports the command.
  void Enable(const std::string& command);

  engine::Control* caller = nullptr;  // the live control of the last Selection; not owned

 private:
  void EnableAnswerCommands(const std::string& kind, const std::vector<std::string>& answers);
};

}  // namespace ui
