#include "browsers/explorer_tree.h"

#include "browsers/browser_handlers.h"
#include "browsers/explorer_model.h"
#include "browsers/lister_keys.h"
#include "ui/list_view.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {
    {"Engine", &ExplorerTree::OnEngine},
    {"DragDrop", &OnDragDrop},
    {"Visible", &FolderTree::OnVisible},
    {"Browse", &FolderTree::OnBrowse},
};
const EventTable kEventHandlers = {
    {base::EventClass::Command, &ExplorerTree::OnCommand},
    {base::EventClass::MouseDown, &FolderTree::OnMouseDown},
    {base::EventClass::KeyDown, &FolderTree::OnKeyDown},
    {base::EventClass::Drop, &ExplorerTree::OnDrop},
    {base::EventClass::Drag, &OnDragTree},
    {base::EventClass::Fokus, &OnFokus},
};

// A CD drive row names its drive in the "CDROM:" form the lister takes; other rows their path.
std::string ExplorerPathOf(FolderModel& model, const std::string& row) {
  return static_cast<ExplorerTreeModel&>(model).ItemPath(row);
}

const TreeKind kExplorerTree = {
    "ExplorerLister", "C_ExplorerLister", &ExplorerPathOf,
    /*browseSetsFolder=*/false, /*activateFills=*/true, /*fillOnOpen=*/true,
    /*keepsCurrentItem=*/true, /*normalisesSelection=*/false, /*deleteKey=*/false,
};

// The bar over the explorer's rows: 15 pixels high, snapped 5 pixels above the pointer.
constexpr int kRowHeight = 15;
constexpr int kOffset = 5;
constexpr int kAlpha = 30;
constexpr char kCdPlace[] = "CDROM:";

}  // namespace

ExplorerTree::ExplorerTree() : FolderTree(kExplorerTree) {}

bool ExplorerTree::OnEngine(engine::Control& control, const std::string&,
                            const std::string& value) {
  auto make = [](engine::ControlEngine&) -> std::unique_ptr<engine::TreeModel> {
    return std::make_unique<ExplorerTreeModel>(true);
  };
  return HandleTreeEngine(control, value, make);
}

bool ExplorerTree::OnDrop(engine::Control& control, base::event& record) {
  auto& self = static_cast<ExplorerTree&>(control);
  auto& drop = static_cast<base::dropevent&>(record);
  ui::ListView* shown = self.View();
  if (shown == nullptr || self.model == nullptr) return true;
  if (!shown->HitTest(drop.x, drop.y)) {
    HideDropBar(self, self.dropHighlight);
    return true;
  }
  if (drop.targetName == self.name) return true;  // its own rows are not taken
  if (drop.moving) {
    TrackDropBar(self, self.dropHighlight, drop, kRowHeight, shown->y + 4,
                 shown->y + shown->height - 8, kOffset, kAlpha);
    drop.moving = 0;  // the move is taken
    return true;
  }
  HideDropBar(self, self.dropHighlight);
  if (ClickDropRow(self, drop)) AddressDrop(self, drop);
  return true;
}

bool ExplorerTree::OnCommand(engine::Control& control, base::event& record) {
  auto& self = static_cast<ExplorerTree&>(control);
  const auto& command = static_cast<base::commandevent&>(record);
  if (command.command != "cdchanged" && command.command != "cdremoved") return true;
  auto* explorer = dynamic_cast<ExplorerTreeModel*>(self.model.get());
  if (explorer == nullptr) return true;
  // Before any click the first row stands for the current one.
  const std::string place =
      explorer->ItemPath(self.currentItem.empty() ? std::string("0") : self.currentItem);
  if (place.compare(0, sizeof kCdPlace - 1, kCdPlace) != 0) return false;
  EngineOf(self).Set("ExplorerLister", "C_ExplorerLister", "Fill", place);
  return true;
}

std::unique_ptr<engine::Control> ExplorerTree::Create() {
  return MakeControl<ExplorerTree>(kAttributeHandlers, kEventHandlers);
}

void ExplorerTree::Register(engine::ClassRegistry& registry) {
  registry.Register("ExplorerTree", &ExplorerTree::Create);
}

}  // namespace browsers
