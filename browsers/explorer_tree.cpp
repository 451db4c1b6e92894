#include "browsers/explorer_tree.h"

#include "browsers/browser_handlers.h"
#include "browsers/explorer_model.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {
    {"Engine", &ExplorerTree::OnEngine},
    {"DragDrop", &OnDragDrop},
};
const EventTable kEventHandlers = {
    {base::EventClass::Drag, &OnDragTree},
    {base::EventClass::Fokus, &OnFokus},
};

}  // namespace

bool ExplorerTree::OnEngine(engine::Control& control, const std::string&,
                            const std::string& value) {
  auto make = [](engine::ControlEngine&) -> std::unique_ptr<engine::TreeModel> {
    return std::make_unique<ExplorerTreeModel>(true);
  };
  return HandleEngine(control, value, make);
}

std::unique_ptr<engine::Control> ExplorerTree::Create() {
  return MakeControl<ExplorerTree>(kAttributeHandlers, kEventHandlers);
}

void ExplorerTree::Register(engine::ClassRegistry& registry) {
  registry.Register("ExplorerTree", &ExplorerTree::Create);
}

}  // namespace browsers
