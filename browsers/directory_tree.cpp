/*
 * Puts the shared double-click handling behind a control type of its own, backed by a file model
 * that the Engine handler supplies. Mouse presses are the one event class it handles, and there
 * are no attributes for reloading or changing the folder.
 */
#include "browsers/directory_tree.h"

#include "browsers/browser_handlers.h"
#include "browsers/directory_clicks.h"
#include "browsers/file_system_model.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {
    {"Visible", &DirectoryTree::OnVisible},
    {"Engine", &DirectoryTree::OnEngine},
};
const EventTable kEventHandlers = {
    {base::EventClass::MouseDown, &DirectoryTree::OnMouseDown},
};

}  // namespace

bool DirectoryTree::OnEngine(engine::Control& control, const std::string&,
                             const std::string& value) {
  auto make = [](engine::ControlEngine&) -> std::unique_ptr<engine::TreeModel> {
    return std::make_unique<FileSystemModel>();
  };
  return HandleEngine(control, value, make, true);
}

bool DirectoryTree::OnVisible(engine::Control& control, const std::string&,
                              const std::string& value) {
  auto& self = static_cast<DirectoryTree&>(control);
  // "reload" and "refresh", which DirectoryLister acts on, fall through here and are still
  // answered with true.
  if (value == "true") EngineOf(self).Set(self.viewType, self.viewName, "Visible", "true");
  return true;
}

bool DirectoryTree::OnMouseDown(engine::Control& control, base::event& record) {
  // The unchecked cast of the record relies on the table binding this handler to MouseDown alone.
  OpenClickedItem(static_cast<DirectoryTree&>(control),
                  static_cast<base::mousedownevent&>(record), false);
  return true;
}

std::unique_ptr<engine::Control> DirectoryTree::Create() {
  return MakeControl<DirectoryTree>(kAttributeHandlers, kEventHandlers);
}

void DirectoryTree::Register(engine::ClassRegistry& registry) {
  registry.Register("DirectoryTree", &DirectoryTree::Create);
}

}  // namespace browsers
