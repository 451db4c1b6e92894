#include "browsers/directory_tree.h"

#include "browsers/browser_handlers.h"
#include "browsers/file_system_model.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {
    {"Engine", &DirectoryTree::OnEngine},
};
const EventTable kEventHandlers = {};

}  // namespace

bool DirectoryTree::OnEngine(engine::Control& control, const std::string&,
                             const std::string& value) {
  auto make = [](engine::ControlEngine&) -> std::unique_ptr<engine::TreeModel> {
    return std::make_unique<FileSystemModel>();
  };
  return HandleEngine(control, value, make, true);
}

std::unique_ptr<engine::Control> DirectoryTree::Create() {
  return MakeControl<DirectoryTree>(kAttributeHandlers, kEventHandlers);
}

void DirectoryTree::Register(engine::ClassRegistry& registry) {
  registry.Register("DirectoryTree", &DirectoryTree::Create);
}

}  // namespace browsers
