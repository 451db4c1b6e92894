/*
 * Defines a music lister that differs in its Engine handler, which supplies an ExplorerTreeModel;
 * its tables come from the shared music lister functions.
 */
#include "browsers/explorer_lister.h"

#include "browsers/browser_handlers.h"
#include "browsers/explorer_model.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class: the music lister's.
const AttributeTable kAttributeHandlers = MusicListerAttributes(&ExplorerLister::OnEngine);
// Both tables are filled by function calls during static initialisation, so Create should not be
// called from another file's static initialiser, when they may still be empty.
const EventTable kEventHandlers = MusicListerEvents();

}  // namespace

bool ExplorerLister::OnEngine(engine::Control& control, const std::string&,
                              const std::string& value) {
  auto make = [](engine::ControlEngine&) -> std::unique_ptr<engine::TreeModel> {
    return std::make_unique<ExplorerTreeModel>(false);
  };
  return HandleEngine(control, value, make);
}

std::unique_ptr<engine::Control> ExplorerLister::Create() {
  return MakeControl<ExplorerLister>(kAttributeHandlers, kEventHandlers);
}

void ExplorerLister::Register(engine::ClassRegistry& registry) {
  registry.Register("ExplorerLister", &ExplorerLister::Create);
}

}  // namespace browsers
