#include "browsers/explorer_lister.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {};
// Command records (the timer tick, CD notices) are taken and ignored.
const EventTable kEventHandlers = {{base::EventClass::Command, &engine::IgnoreEvent}};

}  // namespace

std::unique_ptr<engine::Control> ExplorerLister::Create() {
  return MakeControl<ExplorerLister>(kAttributeHandlers, kEventHandlers);
}

void ExplorerLister::Register(engine::ClassRegistry& registry) {
  registry.Register("ExplorerLister", &ExplorerLister::Create);
}

}  // namespace browsers
