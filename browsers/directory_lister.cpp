#include "browsers/directory_lister.h"

#include "browsers/browser_handlers.h"
#include "browsers/file_system_model.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {
    {"Engine", &DirectoryLister::OnEngine},
    {"DragDrop", &OnDragDrop},
};
const EventTable kEventHandlers = {};

}  // namespace

bool DirectoryLister::OnEngine(engine::Control& control, const std::string&,
                               const std::string& value) {
  auto make = [](engine::ControlEngine&) -> std::unique_ptr<engine::TreeModel> {
    return std::make_unique<FileSystemModel>();
  };
  return HandleEngine(control, value, make, true);
}

std::unique_ptr<engine::Control> DirectoryLister::Create() {
  return MakeControl<DirectoryLister>(kAttributeHandlers, kEventHandlers);
}

void DirectoryLister::Register(engine::ClassRegistry& registry) {
  registry.Register("DirectoryLister", &DirectoryLister::Create);
}

}  // namespace browsers
