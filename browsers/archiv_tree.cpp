#include "browsers/archiv_tree.h"

#include "browsers/archive_model.h"
#include "browsers/browser_handlers.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {
    {"Engine", &ArchivTree::OnEngine},
    {"DragDrop", &OnDragDrop},
};
// Command records (the timer tick, CD notices) are taken and ignored.
const EventTable kEventHandlers = {
    {base::EventClass::Command, &engine::IgnoreEvent},
    {base::EventClass::Drag, &OnDragTree},
    {base::EventClass::Fokus, &OnFokus},
};

}  // namespace

bool ArchivTree::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  auto make = [](engine::ControlEngine& engine) -> std::unique_ptr<engine::TreeModel> {
    return std::make_unique<ArchivTreeModel>(true, engine);
  };
  return HandleEngine(control, value, make);
}

std::unique_ptr<engine::Control> ArchivTree::Create() {
  return MakeControl<ArchivTree>(kAttributeHandlers, kEventHandlers);
}

void ArchivTree::Register(engine::ClassRegistry& registry) {
  registry.Register("ArchivTree", &ArchivTree::Create);
}

}  // namespace browsers
