#include "browsers/archiv_tree.h"

#include "browsers/archive_model.h"
#include "browsers/browser_handlers.h"
#include "browsers/lister_keys.h"
#include "ui/list_view.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class.
const AttributeTable kAttributeHandlers = {
    {"Engine", &ArchivTree::OnEngine},
    {"DragDrop", &OnDragDrop},
    {"Visible", &FolderTree::OnVisible},
    {"Browse", &FolderTree::OnBrowse},
};
// Command records (the timer tick, CD notices) are taken and ignored.
const EventTable kEventHandlers = {
    {base::EventClass::Command, &engine::IgnoreEvent},
    {base::EventClass::MouseDown, &FolderTree::OnMouseDown},
    {base::EventClass::KeyDown, &FolderTree::OnKeyDown},
    {base::EventClass::Drop, &ArchivTree::OnDrop},
    {base::EventClass::Drag, &OnDragTree},
    {base::EventClass::Fokus, &OnFokus},
};

const TreeKind kArchivTree = {
    "ArchivLister", "C_ArchivLister", &FolderPathOf,
    /*browseSetsFolder=*/true, /*activateFills=*/false, /*fillOnOpen=*/false,
    /*keepsCurrentItem=*/false, /*normalisesSelection=*/true, /*deleteKey=*/true,
};

// The bar over the archive's rows: 17 pixels high, snapped from the view's top.
constexpr int kRowHeight = 17;
constexpr int kAlpha = 40;

}  // namespace

ArchivTree::ArchivTree() : FolderTree(kArchivTree) {}

bool ArchivTree::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  auto make = [](engine::ControlEngine& engine) -> std::unique_ptr<engine::TreeModel> {
    return std::make_unique<ArchivTreeModel>(true, engine);
  };
  return HandleTreeEngine(control, value, make);
}

void ArchivTree::SetIcon(const base::dropevent& drop, const char* command) {
  EngineOf(*this).Set("DragDrop", drop.sender, command, "true");
}

bool ArchivTree::OnDrop(engine::Control& control, base::event& record) {
  auto& self = static_cast<ArchivTree&>(control);
  auto& drop = static_cast<base::dropevent&>(record);
  ui::ListView* shown = self.View();
  if (shown == nullptr || self.model == nullptr) return true;
  if (drop.firstMove) shown->MeasureContent(self.contentWidth, self.contentHeight);
  if (!shown->HitTest(drop.x, drop.y)) {
    if (HideDropBar(self, self.dropHighlight)) self.SetIcon(drop, "ShowIcon");
    return true;
  }
  if (drop.targetName == self.name) return true;  // its own rows are not taken
  if (!drop.moving)
    self.TakeRelease(drop);
  else if (drop.y < shown->y + self.contentHeight - 5)
    self.HoverOverRows(drop);
  else
    self.HoverBelowRows(drop);
  return true;
}

// The bar takes the icon's place over the rows; the cleared hover flag marks the move taken.
void ArchivTree::HoverOverRows(base::dropevent& drop) {
  if (drop.iconShown) SetIcon(drop, "HideIcon");
  TrackDropBar(*this, dropHighlight, drop, kRowHeight, view->y, view->y + contentHeight - 5, 0,
               kAlpha);
  drop.moving = 0;
}

void ArchivTree::HoverBelowRows(const base::dropevent& drop) {
  HideDropBar(*this, dropHighlight);
  if (!drop.iconShown) SetIcon(drop, "ShowIcon");
}

void ArchivTree::TakeRelease(base::dropevent& drop) {
  HideDropBar(*this, dropHighlight);
  SetIcon(drop, "ShowIcon");
  model->selection.Clear();
  if (ClickDropRow(*this, drop)) AddressDrop(*this, drop);
}

std::unique_ptr<engine::Control> ArchivTree::Create() {
  return MakeControl<ArchivTree>(kAttributeHandlers, kEventHandlers);
}

void ArchivTree::Register(engine::ClassRegistry& registry) {
  registry.Register("ArchivTree", &ArchivTree::Create);
}

}  // namespace browsers
