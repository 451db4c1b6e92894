#include "browsers/record_tree.h"

#include "browsers/browser_handlers.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {
    {"DragDrop", &OnDragDrop},
};
const EventTable kEventHandlers = {};

}  // namespace

std::unique_ptr<engine::Control> RecordTree::Create() {
  return MakeControl<RecordTree>(kAttributeHandlers, kEventHandlers);
}

void RecordTree::Register(engine::ClassRegistry& registry) {
  registry.Register("RecordTree", &RecordTree::Create);
}

}  // namespace browsers
