// The contents of the folder chosen in the explorer tree. A control type: its factory builds the
// object and fills the handler tables declared at the top of the .cpp; the handlers come with the
// explorer's behaviour.
#pragma once

#include <memory>
#include <string>

#include "browsers/music_lister.h"
#include "engine/class_registry.h"

namespace browsers {

class ExplorerLister : public MusicLister {
 public:
  ExplorerLister() : MusicLister({"Passiv", "ExplorerLister"}) {}
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);
  // Engine: the own model and its list view (browsers/browser_handlers.h).
  static bool OnEngine(engine::Control& control, const std::string& attribute,
                       const std::string& value);
};

}  // namespace browsers
