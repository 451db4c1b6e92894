/*
 * Connects a flat file list to the control engine through static handlers, which the tables below
 * bind to attribute names and event classes. The Engine handler supplies the file model and has
 * the view set up; the others then work on that pair, testing for null before they touch model or
 * view. Drag and drop pass their results back by writing into the event record, so a record left
 * unchanged means that the list had nothing to offer or did not take the drop.
 */
#include "browsers/directory_lister.h"

#include "browsers/browser_handlers.h"
#include "browsers/directory_clicks.h"
#include "browsers/file_system_model.h"
#include "browsers/lister_keys.h"
#include "browsers/path_utils.h"
#include "engine/window_proc.h"
#include "ui/list_view.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {
    {"Visible", &DirectoryLister::OnVisible},
    {"Engine", &DirectoryLister::OnEngine},
    {"NewFolder", &DirectoryLister::OnNewFolder},
    {"DragDrop", &OnDragDrop},
};
const EventTable kEventHandlers = {
    {base::EventClass::MouseDown, &DirectoryLister::OnMouseDown},
    {base::EventClass::KeyDown, &DirectoryLister::OnKeyDown},
    {base::EventClass::Drop, &DirectoryLister::OnDrop},
    {base::EventClass::Drag, &DirectoryLister::OnDrag},
};

// The cast is unchecked; it holds because these handlers are reached through the tables that
// Create gives to DirectoryLister objects.
DirectoryLister& Self(engine::Control& control) { return static_cast<DirectoryLister&>(control); }
// Null both when there is no model and when it is of another type, so one test in the caller
// covers both.
FileSystemModel* Files(DirectoryLister& self) {
  return dynamic_cast<FileSystemModel*>(self.model.get());
}
ui::ListView* View(DirectoryLister& self) { return dynamic_cast<ui::ListView*>(self.view); }

// The listing shown from the top with nothing chosen; `relist` reads the folder again first.
void ShowFromTop(DirectoryLister& self, bool relist) {
  // Changes nothing unless model and view are both present. The view gets the model only after any
  // reload, so it is drawn from the finished listing.
  FileSystemModel* files = Files(self);
  ui::ListView* shown = View(self);
  if (files == nullptr || shown == nullptr) return;
  files->selection.Clear();
  if (relist) files->Reload();
  shown->ScrollHome();
  shown->SetModel(files);
  Redraw(self);
}

}  // namespace

bool DirectoryLister::OnEngine(engine::Control& control, const std::string&,
                               const std::string& value) {
  auto make = [](engine::ControlEngine&) -> std::unique_ptr<engine::TreeModel> {
    return std::make_unique<FileSystemModel>();
  };
  return HandleEngine(control, value, make, true);
}

bool DirectoryLister::OnVisible(engine::Control& control, const std::string&,
                                const std::string& value) {
  DirectoryLister& self = Self(control);
  // "true" goes on to the view control, while the two list commands act on this control's own
  // model. Any other value is ignored, and the answer is still true.
  if (value == "true")
    EngineOf(self).Set(self.viewType, self.viewName, "Visible", "true");
  else if (value == "reload" || value == "refresh")
    ShowFromTop(self, value == "reload");
  return true;
}

bool DirectoryLister::OnNewFolder(engine::Control& control, const std::string&,
                                  const std::string&) {
  DirectoryLister& self = Self(control);
  FileSystemModel* files = Files(self);
  if (files == nullptr) return true;
  const std::string answer = engine::Shell().askFolderName(files->GetAttribute("Current"));
  // An empty answer counts as no choice and leaves the list as it is.
  if (answer.empty()) return true;
  const std::string folder = NormalisePath(answer);
  // The normalised path goes to both the model and TO_Browse, so the two agree on its spelling.
  // The call after this one does not relist, so it relies on SetFolder for the new entries.
  files->SetFolder(folder);
  ShowFromTop(self, false);
  EngineOf(self).Set("TextOutput", "TO_Browse", "Text", folder);
  return true;
}

bool DirectoryLister::OnMouseDown(engine::Control& control, base::event& record) {
  OpenClickedItem(Self(control), static_cast<base::mousedownevent&>(record), true);
  return true;
}

bool DirectoryLister::OnDrop(engine::Control& control, base::event& record) {
  DirectoryLister& self = Self(control);
  auto& drop = static_cast<base::dropevent&>(record);
  FileSystemModel* files = Files(self);
  if (files == nullptr || self.view == nullptr || !self.view->HitTest(drop.x, drop.y)) return true;
  // A hover that took the record would leave the own name in the drag's kept record, and the
  // release would then look like a drop from the list onto itself: only releases are taken.
  if (drop.moving || drop.targetName == self.name) return true;
  AddressDrop(self, drop);
  // The item is the path at index 0, whichever row lies under the pointer. When the seek fails,
  // the item is emptied rather than left as it came in. The model's current position moves as a
  // side effect.
  drop.item = files->Seek(0) ? files->GetAttribute("FullPath") : std::string();
  return true;
}

bool DirectoryLister::OnDrag(engine::Control& control, base::event& record) {
  DirectoryLister& self = Self(control);
  auto& drag = static_cast<base::dragevent&>(record);
  FileSystemModel* files = Files(self);
  if (files == nullptr || self.view == nullptr || !self.view->HitTest(drag.x, drag.y)) return true;
  // The choice is asked of the view control by name and comes back as index text for the seek.
  // With nothing chosen the record stays untouched.
  const std::string chosen = EngineOf(self).Get(self.viewType, self.viewName, "Selected");
  if (chosen.empty()) return true;
  // The seek has to come before Icon is read, because the attribute is that of the row the model
  // stands on.
  files->SeekIndexText(chosen);
  drag.sourceName = self.name;
  drag.sourceType = self.type;
  drag.icon = files->GetAttribute("Icon");
  drag.item = files->GetAttribute("Current");
  return true;
}

bool DirectoryLister::OnKeyDown(engine::Control&, base::event&) { return true; }

std::unique_ptr<engine::Control> DirectoryLister::Create() {
  return MakeControl<DirectoryLister>(kAttributeHandlers, kEventHandlers);
}

void DirectoryLister::Register(engine::ClassRegistry& registry) {
  registry.Register("DirectoryLister", &DirectoryLister::Create);
}

}  // namespace browsers
