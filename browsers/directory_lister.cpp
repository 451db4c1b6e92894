#include "browsers/directory_lister.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {};
const EventTable kEventHandlers = {};

}  // namespace

std::unique_ptr<engine::Control> DirectoryLister::Create() {
  return MakeControl<DirectoryLister>(kAttributeHandlers, kEventHandlers);
}

void DirectoryLister::Register(engine::ClassRegistry& registry) {
  registry.Register("DirectoryLister", &DirectoryLister::Create);
}

}  // namespace browsers
