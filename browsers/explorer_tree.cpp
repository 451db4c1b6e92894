#include "browsers/explorer_tree.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {};
const EventTable kEventHandlers = {};

}  // namespace

std::unique_ptr<engine::Control> ExplorerTree::Create() {
  return MakeControl<ExplorerTree>(kAttributeHandlers, kEventHandlers);
}

void ExplorerTree::Register(engine::ClassRegistry& registry) {
  registry.Register("ExplorerTree", &ExplorerTree::Create);
}

}  // namespace browsers
