/*
 * Lists one folder in a shared area of the window and keeps three things in step: the folder
 * model, the list view and the player. Fill loads a folder and switches the area to this lister's
 * group. Mouse and keys first change the view's Selected, then UpdateSelection or ShowRow carries
 * that row over to the model's cursor and redraws. Player commands go out by name through
 * SendCommand. The handlers are static and get the lister back from the control they are called
 * with.
 */
#include "browsers/music_lister.h"

#include "browsers/browser_handlers.h"
#include "browsers/lister_keys.h"
#include "engine/window_proc.h"
#include "ui/list_view.h"

namespace browsers {
namespace {

// The three listers that share the listing area, in the order Fill switches them.
constexpr const char* kListerGroups[] = {"ExplorerLister", "ArchivLister", "PlaylistLister"};

// The cast is unchecked, so the handler tables below may only be given to controls that are
// MusicLister objects.
MusicLister& Self(engine::Control& control) { return static_cast<MusicLister&>(control); }

// Visible = "enable" for each control of the own group, "disable" for the others.
void TakeListingArea(MusicLister& self, const std::string& ownGroup) {
  // The control, list view and both scroll bars of a group are found by prefixing its name. With
  // "ArchivLister" as the own group, LV_ArchivLister is enabled and LV_ExplorerLister disabled. A
  // name that is not in kListerGroups would disable all three groups.
  engine::ControlEngine& engine = EngineOf(self);
  for (const std::string group : kListerGroups) {
    const char* state = group == ownGroup ? "enable" : "disable";
    engine.Set(group, "C_" + group, "Visible", state);
    engine.Set("ListView", "LV_" + group, "Visible", state);
    engine.Set("Scroller", "SBV_" + group, "Visible", state);
    engine.Set("Scroller", "SBH_" + group, "Visible", state);
  }
}

// The view at its first row showing the model again.
void ShowFromTop(ViewedControl& self, ui::ListView& view) {
  view.ScrollHome();
  view.SetModel(self.model.get());
}

}  // namespace

FolderModel* MusicLister::Folder() { return dynamic_cast<FolderModel*>(model.get()); }
ui::ListView* MusicLister::View() { return dynamic_cast<ui::ListView*>(view); }

bool MusicLister::OnVisible(engine::Control& control, const std::string&,
                            const std::string& value) {
  MusicLister& self = Self(control);
  engine::ControlEngine& engine = EngineOf(self);
  if (value == "true") {
    engine.Set(self.viewType, self.viewName, "Visible", "true");
  } else if (value == "reload.0") {
    FolderModel* folder = self.Folder();
    ui::ListView* view = self.View();
    if (folder == nullptr || view == nullptr) return true;
    // The selection holds row numbers of the old listing, which could mean other items after the
    // reload, so it is emptied first.
    folder->selection.Clear();
    folder->Reload();
    ShowFromTop(self, *view);
    Redraw(self);
  } else if (value == "enable") {
    // Reached through Fill as well: TakeListingArea sends "enable" to the control of the group
    // that takes the area.
    engine.Set("Button", "B_MusicFiles", "State", self.kind_.musicFilesState);
  } else if (value.compare(0, 5, "Model") == 0 && value.find('.') != std::string::npos) {
    // An absent model counts as 0 items.
    self.SetInt("ViewValue", self.model ? self.model->Count() : 0);
  }
  return true;
}

bool MusicLister::OnFill(engine::Control& control, const std::string&, const std::string& value) {
  MusicLister& self = Self(control);
  FolderModel* folder = self.Folder();
  ui::ListView* view = self.View();
  // Without a model or view the Fill is taken but changes nothing, so the listing area stays with
  // the group that had it.
  if (folder == nullptr || view == nullptr) return true;
  folder->selection.Clear();
  folder->SetFolder(value);
  ShowFromTop(self, *view);
  // The group is enabled only after the model has the new folder and the view is back at the top,
  // and the redraw comes last.
  TakeListingArea(self, self.kind_.group);
  Redraw(self);
  return true;
}

// Follows the view, not the model: callers must have set the view's Selected beforehand, and with
// an empty Selected nothing is updated.
void MusicLister::UpdateSelection() {
  FolderModel* folder = Folder();
  ui::ListView* shown = View();
  if (folder == nullptr || shown == nullptr) return;
  const std::string selected = EngineOf(*this).Get(viewType, viewName, "Selected");
  if (selected.empty()) return;
  folder->SeekIndexText(selected);
  const std::string update = Get("Update");
  // The cursor was moved just above, so Name is that of the chosen row.
  if (!update.empty()) CallReference(update, folder->GetAttribute("Name"));
  // Judged by the first selection entry, not by the cursor: with Ytotal 12, AtEnd is "true" when
  // that entry is row 11.
  const bool atEnd = folder->selection.At(0) == ViewInt(*shown, "Ytotal") - 1;
  Set("AtEnd", atEnd ? "true" : "false");
  shown->SetModel(folder);
  Redraw(*this);
}

bool MusicLister::OnMouseDown(engine::Control& control, base::event& record) {
  MusicLister& self = Self(control);
  auto& press = static_cast<base::mousedownevent&>(record);
  FolderModel* folder = self.Folder();
  ui::ListView* view = self.View();
  if (folder == nullptr || !ClickView(self, view, press)) return true;
  engine::ControlEngine& engine = EngineOf(self);
  // Action and Selected are read after ClickView has passed the press to the view, so that they
  // reflect this press.
  const std::string action = engine.Get(self.viewType, self.viewName, "Action");
  if (!action.empty()) {  // a double click on a row plays it
    // PlaySong carries only "true" and no row, so the cursor is placed on the row before the
    // command is sent.
    folder->SeekIndexText(action);
    SendCommand(self, "PlaySong", "true");
    self.UpdateSelection();
    return true;
  }
  // A single click moves the cursor and redraws, but does not make the Update call or set AtEnd,
  // as UpdateSelection would.
  ShowRow(self, *view, *folder, engine.Get(self.viewType, self.viewName, "Selected"));
  return true;
}

bool MusicLister::OnDrop(engine::Control& control, base::event& record) {
  MusicLister& self = Self(control);
  auto& drop = static_cast<base::dropevent&>(record);
  // A drop outside the view keeps its target fields unchanged, though it is still reported as
  // handled.
  if (self.view == nullptr || !self.view->HitTest(drop.x, drop.y)) return true;
  TakeForeignDrop(self, drop);
  return true;
}

// Right, Down, Left and Up: the neighbouring row alone chosen; Up and Down play it.
void MusicLister::StepSelection(ui::ListView& shown, int32_t keyCode) {
  const bool down = keyCode == kKeyRight || keyCode == kKeyDown;
  const int32_t row = down ? RowBelow(*model, shown) : RowAbove(*model, shown);
  if (row < 0) return;
  // ChooseRow sets the view's Selected, which UpdateSelection reads back; playing comes last, when
  // both agree on the row.
  ChooseRow(*this, shown, row);
  UpdateSelection();
  if (keyCode == kKeyDown || keyCode == kKeyUp) SendCommand(*this, "PlaySong", "true");
}

void MusicLister::PressSpace(ui::ListView& shown, int32_t modifier) {
  if (shown.Get("Selected").empty()) return;
  // Space stops a playing song and otherwise plays. With Shift it sends Play even while a song is
  // playing.
  if (modifier != kModifierShift && engine::Shell().songPlaying())
    SendCommand(*this, "Stop", "true");
  else
    SendCommand(*this, "Play", name);
  UpdateSelection();
}

// The keys that reload, send a command, open the menu or scroll; true when it was one of them.
bool MusicLister::CommandKey(ui::ListView& shown, const base::keydownevent& key) {
  return ListerCommandKey(*this, shown, key.keyCode, &OnVisible, true);
}

bool MusicLister::OnKeyDown(engine::Control& control, base::event& record) {
  MusicLister& self = Self(control);
  if (!self.enabled) return false;
  auto& key = static_cast<base::keydownevent&>(record);
  FolderModel* folder = self.Folder();
  ui::ListView* view = self.View();
  if (folder == nullptr || view == nullptr) return true;
  // Tested by character before any key code is looked at, so Control+A cannot fall into a later
  // branch.
  if (key.character == 1) {  // Control+A
    ToggleAllRows(*view, *folder);
    self.UpdateSelection();
    Redraw(self);
  } else if (key.keyCode == kKeyHome) {
    ChooseFirstRow(self, *view);
    self.UpdateSelection();
    Redraw(self);
  } else if (key.keyCode == kKeySpace) {
    // The range test in the next branch relies on the codes for Left, Right, Up and Down being
    // consecutive, 1 to 4.
    self.PressSpace(*view, key.modifier);
  } else if (key.keyCode >= kKeyLeft && key.keyCode <= kKeyDown) {
    self.StepSelection(*view, key.keyCode);
  } else {
    self.CommandKey(*view, key);
  }
  // An enabled lister reports each key as handled, even one that CommandKey did not recognise.
  return true;
}

// Only the Engine handler differs between lister types; the other entries are shared.
AttributeTable MusicListerAttributes(engine::AttributeHandler onEngine) {
  return {{"Engine", onEngine},
          {"DragDrop", &OnDragDrop},
          {"Visible", &MusicLister::OnVisible},
          {"Fill", &MusicLister::OnFill}};
}

EventTable MusicListerEvents() {
  // Command records (the timer tick, CD notices) are taken and ignored.
  return {{base::EventClass::Command, &engine::IgnoreEvent},
          {base::EventClass::MouseDown, &MusicLister::OnMouseDown},
          {base::EventClass::Drop, &MusicLister::OnDrop},
          {base::EventClass::KeyDown, &MusicLister::OnKeyDown},
          {base::EventClass::Drag, &OnDragLister},
          {base::EventClass::Fokus, &OnFokus}};
}

}  // namespace browsers
