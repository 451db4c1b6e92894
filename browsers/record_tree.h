// The tracks of the audio CD, ticked for recording. A control type: its factory builds the object
// and fills the handler tables declared at the top of the .cpp; the handlers come with the
// recording's behaviour.
#pragma once

#include <memory>
#include <string>

#include "browsers/viewed_control.h"
#include "engine/class_registry.h"

namespace browsers {

class RecordTree : public ViewedControl {
 public:
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  // The address of the item the user chose.
  std::string chosenItem;
};

}  // namespace browsers
