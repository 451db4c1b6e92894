// The computer's drives and folders as a tree. A control type: its factory builds the object and
// fills the handler tables declared at the top of the .cpp; the handlers come with the explorer's
// behaviour.
#pragma once

#include <memory>
#include <string>

#include "browsers/viewed_control.h"
#include "engine/class_registry.h"
#include "ui/highlight_bar.h"

namespace browsers {

class ExplorerTree : public ViewedControl {
 public:
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);
  // Engine: the own model and its list view (browsers/browser_handlers.h).
  static bool OnEngine(engine::Control& control, const std::string& attribute,
                       const std::string& value);

  // The address of the item the user chose.
  std::string chosenItem;
  // Marks the row under a drag.
  ui::HighlightBar dropHighlight;
};

}  // namespace browsers
