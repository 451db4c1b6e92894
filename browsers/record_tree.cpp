/*
 * Control for choosing CD tracks to record, whose handlers all work on one model of a drive row
 * followed by track rows. The tick lives in the model's TreeNodeStatus attribute and is separate
 * from the row selection, which OnStart overwrites with the ticked rows before it sends the grab
 * command. Many helpers act on the row at the model's cursor, so a seek has to come before them.
 * After a change the handlers redraw the view, and bind the model to it again where rows were
 * rebuilt.
 */
#include "browsers/record_tree.h"

#include "browsers/browser_handlers.h"
#include "browsers/lister_keys.h"
#include "browsers/record_model.h"
#include "ui/list_view.h"

namespace browsers {
namespace {

// The handler tables, by attribute name and by event class. The record tree is never a drag
// source or a drop target and keeps no focus of its own.
const AttributeTable kAttributeHandlers = {
    {"Engine", &RecordTree::OnEngine},
    {"Visible", &RecordTree::OnVisible},
    {"DragDrop", &OnDragDrop},
    {"Start", &RecordTree::OnStart},
};
const EventTable kEventHandlers = {
    {base::EventClass::MouseDown, &RecordTree::OnMouseDown},
    {base::EventClass::KeyDown, &RecordTree::OnKeyDown},
    {base::EventClass::Command, &RecordTree::OnCommand},
};

constexpr const char* kChecked = "Checked";
constexpr const char* kUnchecked = "Unchecked";

RecordTree& Self(engine::Control& control) { return static_cast<RecordTree&>(control); }

// Null when there is no view or it is not a list view, so callers check the result before using
// it.
ui::ListView* ViewOf(RecordTree& self) { return dynamic_cast<ui::ListView*>(self.view); }

// Ticks or unticks the row at the model's cursor.
void Tick(engine::TreeModel& model, bool checked) {
  // Status and icon change together: the status is what the code tests, the icon what the user
  // sees.
  model.SetAttribute("TreeNodeStatus", checked ? kChecked : kUnchecked);
  model.SetAttribute("TreeNodeIcon", checked ? "BM_CHECKED" : "BM_UNCHECKED");
}

// Ticks or unticks every track row; row 0, the drive, keeps its box.
void TickTracks(engine::TreeModel& model, bool checked) {
  // With no row 1 there are no tracks and nothing changes. Otherwise the loop leaves the cursor
  // past the last row, so callers must seek again before using it.
  if (!model.Seek(1)) return;
  for (; !model.AtEnd(); model.Next()) Tick(model, checked);
}

// Shows the model again in the view and redraws it.
void BindAndRedraw(RecordTree& self) {
  if (ui::ListView* view = ViewOf(self)) view->SetModel(self.model.get());
  Redraw(self);
}

}  // namespace

std::unique_ptr<engine::Control> RecordTree::Create() {
  return MakeControl<RecordTree>(kAttributeHandlers, kEventHandlers);
}

void RecordTree::Register(engine::ClassRegistry& registry) {
  registry.Register("RecordTree", &RecordTree::Create);
}

// The cast holds because OnEngine supplies no other kind of model.
RecordTreeModel* RecordTree::Model() { return static_cast<RecordTreeModel*>(model.get()); }

void RecordTree::OpenDrive() {
  if (Model()->Seek(0)) Model()->Expand("TreeNodeStatus");
}

void RecordTree::SetAllTracks(bool checked) {
  // CheckAll is public and may come before the Engine attribute has made a model.
  if (model) TickTracks(*model, checked);
}

void RecordTree::CheckAll() { SetAllTracks(true); }

// Needs a model with its cursor on the wanted row. The drive row's "Plus" matches neither value,
// so it stays as it is.
void RecordTree::ToggleCurrent() {
  const std::string status = model->GetAttribute("TreeNodeStatus");
  if (status == kChecked)
    Tick(*model, false);
  else if (status == kUnchecked)
    Tick(*model, true);
}

bool RecordTree::OnEngine(engine::Control& control, const std::string&, const std::string& value) {
  // The new model opens its drive with every track ticked before the view first draws it.
  auto make = [](engine::ControlEngine&) -> std::unique_ptr<engine::TreeModel> {
    auto model = std::make_unique<RecordTreeModel>();
    if (model->Seek(0)) model->Expand("TreeNodeStatus");
    // The control does not own this model yet, so the ticks go straight to it and not through
    // CheckAll.
    TickTracks(*model, true);
    model->HasFocus = true;
    return model;
  };
  return HandleEngine(control, value, make);
}

void RecordTree::Rebuild(bool openDrive) {
  // Selected row numbers refer to the old rows and would point at other ones after the refresh.
  model->selection.Clear();
  Model()->Refresh();
  if (openDrive) OpenDrive();
}

bool RecordTree::OnVisible(engine::Control& control, const std::string&, const std::string& value) {
  RecordTree& self = Self(control);
  // Other values, such as the "false" that OnStart gives the scene, must not rebuild the list and
  // lose the user's ticks.
  if ((value != "true" && value != "enable") || !self.model) return true;
  self.Rebuild(true);
  self.CheckAll();
  if (ui::ListView* view = ViewOf(self)) view->ScrollHome();
  BindAndRedraw(self);
  return true;
}

bool RecordTree::OnMouseDown(engine::Control& control, base::event& record) {
  RecordTree& self = Self(control);
  auto& press = static_cast<base::mousedownevent&>(record);
  ui::ListView* view = ViewOf(self);
  if (!view || !self.model || !view->HitTest(press.x, press.y)) return true;
  // The view handles the press first; TreeNodeAction and Selected, read below, are its answers
  // afterwards.
  view->Click(press);
  engine::ControlEngine& engine = EngineOf(self);
  // A click on a track's box flips it; on the drive's box nothing changes.
  const std::string box = engine.Get(self.viewType, self.viewName, "TreeNodeAction");
  // SeekIndexText also moves the cursor to the clicked row, which ToggleCurrent relies on. A row
  // without a status falls through and is treated as a plain click.
  if (!box.empty() && self.Model()->SeekIndexText(box) &&
      !self.model->GetAttribute("TreeNodeStatus").empty()) {
    self.ToggleCurrent();
    BindAndRedraw(self);
    return true;
  }
  if (press.doubleClick) SendCommand(self, "Play", self.name);
  const std::string selected = engine.Get(self.viewType, self.viewName, "Selected");
  if (selected.empty()) return true;
  // With tracks 1 to 3 and only 2 ticked, the first click unticks all of them and the next ticks
  // all three.
  if (selected == "0") {  // beside the drive's box: all tracks off when any is on, else all on
    bool anyChecked = false;
    if (self.model->Seek(1))
      for (; !self.model->AtEnd(); self.model->Next())
        anyChecked = anyChecked || self.model->GetAttribute("TreeNodeStatus") == kChecked;
    self.SetAllTracks(!anyChecked);
    Redraw(self);
    self.model->selection.Clear();
    return false;
  }
  if (!self.Model()->SeekIndexText(selected)) return false;
  BindAndRedraw(self);
  return true;
}

// The caller must have checked that view and model exist, since both are dereferenced here. Left
// and Right move like Up and Down but play nothing, and reaching the drive row plays nothing
// either.
void RecordTree::StepSelection(int32_t keyCode) {
  ui::ListView& view = *ViewOf(*this);
  const bool down = keyCode == kKeyDown || keyCode == kKeyRight;
  const int32_t row = down ? RowBelow(*model, view) : RowAbove(*model, view);
  if (row < 0) return;
  ChooseRow(*this, view, row);
  if ((keyCode == kKeyDown || keyCode == kKeyUp) && row != 0) SendCommand(*this, "Play", name);
  Redraw(*this);
}

bool RecordTree::OnKeyDown(engine::Control& control, base::event& record) {
  RecordTree& self = Self(control);
  if (!self.enabled) return false;
  auto& key = static_cast<base::keydownevent&>(record);
  ui::ListView* view = ViewOf(self);
  if (!view || !self.model) return true;
  if (key.character == 1) {  // Control+A ticks every track
    self.CheckAll();
    Redraw(self);
    return true;
  }
  switch (key.keyCode) {
    case kKeySpace: {
      // Space acts on the row selected in the view, so the model's cursor is moved there before
      // the flip. The drive row is passed over.
      const std::string selected = view->Get("Selected");
      if (!selected.empty() && selected != "0" && self.Model()->SeekIndexText(selected))
        self.ToggleCurrent();
      Redraw(self);
      break;
    }
    case kKeyF5:
      // Takes the same path as becoming visible, so tracks the user had unticked come back ticked.
      OnVisible(self, "Visible", "true");
      break;
    case kKeyPageUp:
    case kKeyPageDown:
      ScrollOneRow(self, *view, key.keyCode);
      break;
    case kKeyLeft:
    case kKeyRight:
    case kKeyUp:
    case kKeyDown:
      self.StepSelection(key.keyCode);
      break;
    default:
      break;
  }
  return true;
}

bool RecordTree::OnCommand(engine::Control& control, base::event& record) {
  RecordTree& self = Self(control);
  if (EngineOf(self).Get("Szene", "S_Record", "Status") != "open" || !self.model) return false;
  const std::string& command = static_cast<base::commandevent&>(record).command;
  if (command != "cdchanged" && command != "cdremoved") return true;
  // A new disc's tracks come unticked: the user chooses them afresh.
  self.Rebuild(command == "cdchanged");
  if (ui::ListView* view = ViewOf(self)) view->ScrollHome();
  BindAndRedraw(self);
  return true;
}

bool RecordTree::OnStart(engine::Control& control, const std::string&, const std::string&) {
  RecordTree& self = Self(control);
  if (!self.model) return false;
  // The grab works from the selection, so highlighted rows are dropped first: ticks on rows 1 and
  // 3 give exactly the selection 1 and 3.
  self.model->selection.Clear();
  if (!self.model->Seek(0)) return false;
  for (int row = 0; !self.model->AtEnd(); self.model->Next(), ++row)
    if (self.model->GetAttribute("TreeNodeStatus") == kChecked) self.model->selection.Select(row);
  // With nothing ticked the handler stops before any button or scene changes.
  if (self.model->selection.Count() == 0) return false;
  engine::ControlEngine& engine = EngineOf(self);
  engine.Set("Button", "B_StartRecord", "State", "Passiv");
  engine.Set("Button", "B_Record", "State", "Record");
  SendCommand(self, "Grab", self.name);
  engine.Set("Szene", "S_Record", "Visible", "false");
  return true;
}

}  // namespace browsers
