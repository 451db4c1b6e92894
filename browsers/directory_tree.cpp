#include "browsers/directory_tree.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {};
const EventTable kEventHandlers = {};

}  // namespace

std::unique_ptr<engine::Control> DirectoryTree::Create() {
  return MakeControl<DirectoryTree>(kAttributeHandlers, kEventHandlers);
}

void DirectoryTree::Register(engine::ClassRegistry& registry) {
  registry.Register("DirectoryTree", &DirectoryTree::Create);
}

}  // namespace browsers
