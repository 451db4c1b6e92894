#include "browsers/archiv_tree.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {};
// Command records (the timer tick, CD notices) are taken and ignored.
const EventTable kEventHandlers = {{base::EventClass::Command, &engine::IgnoreEvent}};

}  // namespace

std::unique_ptr<engine::Control> ArchivTree::Create() {
  return MakeControl<ArchivTree>(kAttributeHandlers, kEventHandlers);
}

void ArchivTree::Register(engine::ClassRegistry& registry) {
  registry.Register("ArchivTree", &ArchivTree::Create);
}

}  // namespace browsers
