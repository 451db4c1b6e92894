#include "visualiser/animation.h"

#include <map>
#include <string>

namespace visualiser {

std::atomic<bool> VisualiserActive{false};
std::atomic<bool> VisualiserPaused{false};

namespace {

// The handler tables, by attribute name and by event class.
const std::map<std::string, engine::AttributeHandler> kAttributeHandlers = {};
const std::map<base::EventClass, engine::EventHandler> kEventHandlers = {};

}  // namespace

std::unique_ptr<engine::Control> Animation::Create() {
  auto control = std::make_unique<Animation>();
  VisualiserActive = false;
  VisualiserPaused = false;
  control->attributeHandlers = kAttributeHandlers;
  control->eventHandlers = kEventHandlers;
  return control;
}

void Animation::Register(engine::ClassRegistry& registry) {
  registry.Register("Animation", &Animation::Create);
}

}  // namespace visualiser
