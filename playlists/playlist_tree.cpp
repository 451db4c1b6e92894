/*
 * Fits the shared folder tree to the playlist folder: FolderTree does the mouse and keyboard work,
 * steered by the settings in kPlaylistTree, while the model, drops and timer ticks are handled
 * here. A released drag runs from OnDrop through MoveDraggedRows to CloseDraggedRows: the drop
 * point picks the target folder, the dragged rows are tested against it and closed, and then the
 * player command Move is called. These steps share the model's selection and current row, so their
 * order matters. OnCommand uses the point that OnDrop recorded.
 */
#include "playlists/playlist_tree.h"

#include <vector>

#include "browsers/browser_handlers.h"
#include "browsers/lister_keys.h"
#include "playlists/playlist_folder_model.h"
#include "ui/list_view.h"

namespace playlists {
namespace {

using browsers::FolderTree;

// The handler tables, by attribute name and by event class.
const browsers::AttributeTable kAttributeHandlers = {
    {"Engine", &PlaylistTree::OnEngine},
    {"DragDrop", &browsers::OnDragDrop},
    {"Visible", &FolderTree::OnVisible},
    {"Browse", &FolderTree::OnBrowse},
};
const browsers::EventTable kEventHandlers = {
    {base::EventClass::Command, &PlaylistTree::OnCommand},
    {base::EventClass::MouseDown, &FolderTree::OnMouseDown},
    {base::EventClass::KeyDown, &FolderTree::OnKeyDown},
    {base::EventClass::Drop, &PlaylistTree::OnDrop},
    {base::EventClass::Drag, &browsers::OnDragTree},
    {base::EventClass::Fokus, &browsers::OnFokus},
};

const browsers::TreeKind kPlaylistTree = {
    "PlaylistLister", "C_PlaylistLister", &browsers::FolderPathOf,
    /*browseSetsFolder=*/true, /*activateFills=*/true, /*fillOnOpen=*/true,
    /*keepsCurrentItem=*/false, /*normalisesSelection=*/false, /*deleteKey=*/true,
};

PlaylistTree& Self(engine::Control& control) { return static_cast<PlaylistTree&>(control); }

// A text shorter than head simply compares unequal, so no length test is needed.
bool BeginsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

}  // namespace

PlaylistTree::PlaylistTree() : FolderTree(kPlaylistTree) {}

std::unique_ptr<engine::Control> PlaylistTree::Create() {
  return browsers::MakeControl<PlaylistTree>(kAttributeHandlers, kEventHandlers);
}

void PlaylistTree::Register(engine::ClassRegistry& registry) {
  registry.Register("PlaylistTree", &PlaylistTree::Create);
}

bool PlaylistTree::OnEngine(engine::Control& control, const std::string&,
                            const std::string& value) {
  auto make = [](engine::ControlEngine& engine) -> std::unique_ptr<engine::TreeModel> {
    // True selects folder mode, whose first row carries kTopRowTyp; CloseDraggedRows relies on
    // that Typ to refuse moving the playlist folder.
    return std::make_unique<PlaylistFolderModel>(true, engine);
  };
  return HandleTreeEngine(control, value, make);
}

bool PlaylistTree::OnDrop(engine::Control& control, base::event& record) {
  PlaylistTree& self = Self(control);
  const auto& drop = static_cast<base::dropevent&>(record);
  // Stored ahead of the early returns, because OnCommand needs the point just when it lies outside
  // the view.
  self.lastPointX = drop.x;
  self.lastPointY = drop.y;
  ui::ListView* shown = self.View();
  if (shown == nullptr || self.model == nullptr || !shown->HitTest(drop.x, drop.y)) return true;
  if (drop.moving || drop.targetName != self.name) return true;  // only its own rows, released
  self.MoveDraggedRows(drop);
  return true;
}

void PlaylistTree::MoveDraggedRows(const base::dropevent& drop) {
  browsers::FolderModel& folders = *Folder();
  ui::ListView& shown = *View();
  std::set<int32_t> dragged;
  // Copied out before the click below, which chooses the row under the drop point; the selection
  // is rebuilt from this copy afterwards.
  for (int32_t n = 0; n < folders.selection.Count(); ++n) dragged.insert(folders.selection.At(n));
  browsers::ClickAt(shown, drop.x, drop.y);
  const std::string target = shown.Get("Selected");
  folders.SeekIndexText(target);
  Set("CommandTarget", folders.GetAttribute("FullPath"));
  Set("CommandTargetAddress", folders.GetAttribute("Address"));
  // The move command reads the dragged rows as the tree's selection.
  folders.selection.Clear();
  for (int32_t row : dragged) folders.selection.Select(row);
  // The test comes after the selection is restored, so a drop that moves nothing still leaves the
  // dragged rows chosen.
  if (target.empty() || target == drop.item) return;  // dropped on the dragged row itself
  if (!CloseDraggedRows(dragged, Get("CommandTargetAddress"))) return;
  if (engine::Control* dragDrop = browsers::EngineOf(*this).Find(drop.sender)) {
    // The command is passed only the sender's name, so the details of the target have to be on
    // that control before the call.
    dragDrop->Set("Session", "true");
    dragDrop->Set("Target", drop.targetType + "." + drop.targetName);
    dragDrop->SetPath("Target.Typ", drop.targetType);
    dragDrop->SetPath("Target.Name", drop.targetName);
    dragDrop->SetPath("Target.What", drop.item);
    CallReference("PlayerCommand.PC_PlayerCommand.Move", drop.sender);
  }
  // Clicked again, since closing rows and moving folders can put another row under the same point.
  browsers::ClickAt(shown, drop.x, drop.y);
}

// Rows are taken by address, which closing a row above does not change, so that every dragged
// folder is tested and closed, not the row that moved up into its place.
bool PlaylistTree::CloseDraggedRows(const std::set<int32_t>& dragged,
                                    const std::string& targetAddress) {
  browsers::FolderModel& folders = *Folder();
  // All addresses are gathered before the first Collapse, so a refusal because of the top row
  // leaves the open folders open.
  std::vector<std::string> addresses;
  for (int32_t row : dragged) {
    if (!folders.Seek(row)) continue;
    // The playlist folder itself never moves, not even into one of its own folders.
    if (folders.GetAttribute("Typ") == kTopRowTyp) return false;
    addresses.push_back(folders.GetAttribute("Address"));
  }
  for (const std::string& address : addresses) {
    // Dragging 1.2 onto 1.2 or 1.2.5 is refused, as a folder cannot move into itself. The added
    // dot keeps 1.20 from counting as a folder inside 1.2.
    if (targetAddress == address || BeginsWith(targetAddress, address + ".")) return false;
    if (folders.SeekAddress(address)) folders.Collapse("TreeNodeStatus");
  }
  return true;
}

bool PlaylistTree::OnCommand(engine::Control& control, base::event& record) {
  PlaylistTree& self = Self(control);
  const auto& command = static_cast<base::commandevent&>(record);
  if (command.command != "timer" || !self.dragActive) return true;
  self.ReadGeometry();  // the tick does not read it
  if (self.lastPointX < self.x || self.lastPointX > self.x + self.width) return true;
  base::keydownevent key;
  // With y 100 and height 300, a point at 90 sends Up and one at 410 sends Down; from 100 to 400,
  // both edges included, nothing is sent.
  if (self.lastPointY < self.y)
    key.keyCode = browsers::kKeyUp;
  else if (self.lastPointY > self.y + self.height)
    key.keyCode = browsers::kKeyDown;
  else
    return true;
  // The key goes through the control's ordinary event handling, so a tick acts like one key press;
  // with no control of that name it does nothing.
  if (engine::Control* live = browsers::EngineOf(self).Find(self.name)) live->HandleEvent(key);
  return true;
}

}  // namespace playlists
