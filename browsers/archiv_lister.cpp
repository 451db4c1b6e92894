/*
 * Builds the list control for the archive's music files. Its Engine handler gives HandleEngine a
 * factory for the model, and Register enters Create in the class registry, which lets the control
 * be made with the handler tables above Create.
 */
#include "browsers/archiv_lister.h"

#include "browsers/archive_model.h"
#include "browsers/browser_handlers.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class: the music lister's.
const AttributeTable kAttributeHandlers = MusicListerAttributes(&ArchivLister::OnEngine);
const EventTable kEventHandlers = MusicListerEvents();

}  // namespace

bool ArchivLister::OnEngine(engine::Control& control, const std::string&,
                            const std::string& value) {
  auto make = [](engine::ControlEngine& engine) -> std::unique_ptr<engine::TreeModel> {
    // False selects files mode; ArchivTree passes true to the same model for its folders.
    return std::make_unique<ArchivTreeModel>(false, engine);
  };
  return HandleEngine(control, value, make);
}

std::unique_ptr<engine::Control> ArchivLister::Create() {
  return MakeControl<ArchivLister>(kAttributeHandlers, kEventHandlers);
}

void ArchivLister::Register(engine::ClassRegistry& registry) {
  registry.Register("ArchivLister", &ArchivLister::Create);
}

}  // namespace browsers
