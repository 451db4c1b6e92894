/*
 * Turns attributes, mouse, keys and drops into changes of the current playlist and of the list
 * view that shows it. The handlers are static and find their control through the two tables; most
 * then go through the files model and the view, and do nothing when either is absent. A change of
 * the entries goes to the working file first, then the model reloads, then the view receives the
 * model again. A change of the chosen row goes through UpdateSelection, which brings the model,
 * the time bar and the "AtEnd" attribute in line with the view's "Selected".
 */
#include "playlists/playlist_file_lister.h"

#include "browsers/browser_handlers.h"
#include "browsers/lister_keys.h"
#include "engine/window_proc.h"
#include "playlists/current_playlist.h"
#include "playlists/playlist_files_model.h"
#include "playlists/time_bar.h"
#include "ui/list_view.h"

namespace playlists {
namespace {

using browsers::AddressDrop;
using browsers::ChooseRow;
using browsers::ClickView;
using browsers::Redraw;
using browsers::RowAbove;
using browsers::RowBelow;
using browsers::SendCommand;
using browsers::ShowRow;
using browsers::ViewInt;
using browsers::kKeyDown;
using browsers::kKeyHome;
using browsers::kKeyLeft;
using browsers::kKeyRight;
using browsers::kKeySpace;
using browsers::kKeyUp;
using browsers::kModifierShift;

// The handler tables, by attribute name and by event class.
const browsers::AttributeTable kAttributeHandlers = {
    {"Visible", &PlaylistFileLister::OnVisible},
    {"Fill", &PlaylistFileLister::OnFill},
    {"Burn", &PlaylistFileLister::OnBurn},
    {"Engine", &PlaylistFileLister::OnEngine},
    {"DragDrop", &browsers::OnDragDropPlaylist},
};
// Command records (the timer tick, CD notices) are taken and ignored.
const browsers::EventTable kEventHandlers = {
    {base::EventClass::Command, &engine::IgnoreEvent},
    {base::EventClass::MouseDown, &PlaylistFileLister::OnMouseDown},
    {base::EventClass::Drop, &PlaylistFileLister::OnDrop},
    {base::EventClass::KeyDown, &PlaylistFileLister::OnKeyDown},
    {base::EventClass::Drag, &browsers::OnDragLister},
    {base::EventClass::Fokus, &browsers::OnFokus},
};

PlaylistFileLister& Self(engine::Control& control) {
  return static_cast<PlaylistFileLister&>(control);
}
// Null when the control has no model yet or one of another class, which is why the handlers test
// the result before use.
PlaylistFilesModel* Files(PlaylistFileLister& self) {
  return dynamic_cast<PlaylistFilesModel*>(self.model.get());
}
ui::ListView* View(PlaylistFileLister& self) { return dynamic_cast<ui::ListView*>(self.view); }

// The view back at its first row showing the model, the time bar current, a redraw.
void ShowFromTop(PlaylistFileLister& self, ui::ListView& view) {
  // Both callers have emptied the selection and reloaded the model by now, so the view starts on
  // the new rows with no old row number left over.
  view.ScrollHome();
  view.SetModel(self.model.get());
  UpdateTimeBar(*self.engine);
  Redraw(self);
}

// Right, Down, Left and Up: the neighbouring row alone chosen; Up and Down play it.
void StepSelection(PlaylistFileLister& self, ui::ListView& view, int32_t keyCode) {
  bool down = keyCode == kKeyRight || keyCode == kKeyDown;
  int32_t row = down ? RowBelow(*self.model, view) : RowAbove(*self.model, view);
  if (row < 0) return;
  ChooseRow(self, view, row);
  self.UpdateSelection();
  if (keyCode == kKeyDown || keyCode == kKeyUp) SendCommand(self, "PlaySong", "true");
}

// Without a chosen row the key does nothing. While a song plays, Space alone stops it; with Shift,
// or when nothing plays, it sends Play with this lister's name.
void PressSpace(PlaylistFileLister& self, ui::ListView& view, int32_t modifier) {
  if (view.Get("Selected").empty()) return;
  if (modifier != kModifierShift && engine::Shell().songPlaying())
    SendCommand(self, "Stop", "true");
  else
    SendCommand(self, "Play", self.name);
  self.UpdateSelection();
}

// The keys that only scroll, send a command or reload; true when the key was one of them.
bool SimpleKey(PlaylistFileLister& self, ui::ListView& view, const base::keydownevent& key) {
  return browsers::ListerCommandKey(self, view, key.keyCode, &PlaylistFileLister::OnVisible,
                                    false);
}

// Own entries dropped within the list: the first selected one moves into the gap at the point.
void MoveWithin(PlaylistFileLister& self, ui::ListView& view, const base::dropevent& drop) {
  if (drop.moving || !drop.moved) return;
  int32_t p = view.RowAt(drop.x, drop.y, 1);
  int32_t f = self.model->selection.At(0);
  if (f < 0 || p == f) return;  // nothing selected: there is no entry to move
  // A list drawn before the working file changed may name a line it no longer holds.
  if (CurrentPlaylist::WorkingFile().Lines.count(f) == 0) return;
  // Move counts `to` from 1 in the list already shortened by the entry. With A B C D, dragging A
  // (f = 0) to the gap before C (p = 2) gives t = 2: A goes in after the first line of B C D,
  // making B A C D. Dragging D (f = 3) to p = 1 also gives t = 2, making A D B C, because lines
  // above f do not shift when it is taken out.
  int32_t t = f < p ? p : p + 1;
  CurrentPlaylist::Move(f, t);
  // The old row numbers would name other songs once the order has changed.
  self.model->selection.Clear();
  Files(self)->Reload();
  view.ScrollHome();
  view.SetModel(self.model.get());
  int32_t count = self.model->Count();
  // The moved entry stays chosen: it sits at t - 1, or in the last row when it was dropped below
  // the end.
  int32_t row = p >= count ? count - 1 : t - 1;
  self.model->selection.Select(row);
  view.Set("Selected", std::to_string(row));
  UpdateTimeBar(*self.engine);
  Redraw(self);
}

}  // namespace

std::unique_ptr<engine::Control> PlaylistFileLister::Create() {
  return browsers::MakeControl<PlaylistFileLister>(kAttributeHandlers, kEventHandlers);
}

void PlaylistFileLister::Register(engine::ClassRegistry& registry) {
  registry.Register("PlaylistFileLister", &PlaylistFileLister::Create);
}

bool PlaylistFileLister::OnEngine(engine::Control& control, const std::string&,
                                  const std::string& value) {
  return browsers::HandleEngine(control, value, [](engine::ControlEngine& engine) {
    return std::make_unique<PlaylistFilesModel>(engine, 0);
  });
}

// One attribute carries several requests: "true" shows the view, "reload.0" reads the working file
// again and starts from the top, and a value beginning with "Model" that has a dot in it publishes
// the row count as "ViewValue". Other values, "false" among them, change nothing here.
bool PlaylistFileLister::OnVisible(engine::Control& control, const std::string&,
                                   const std::string& value) {
  PlaylistFileLister& self = Self(control);
  if (value == "true") {
    UpdateTimeBar(*self.engine);
    self.engine->Set(self.viewType, self.viewName, "Visible", "true");
  }
  PlaylistFilesModel* files = Files(self);
  ui::ListView* view = View(self);
  if (!files) return true;
  if (value == "reload.0" && view) {
    files->selection.Clear();
    files->Reload();
    ShowFromTop(self, *view);
  }
  if (value.compare(0, 5, "Model") == 0 && value.find('.') != std::string::npos)
    self.Set("ViewValue", std::to_string(files->Count()));
  return true;
}

bool PlaylistFileLister::OnFill(engine::Control& control, const std::string&,
                                const std::string& path) {
  PlaylistFileLister& self = Self(control);
  PlaylistFilesModel* files = Files(self);
  ui::ListView* view = View(self);
  if (!files || !view) return true;
  // Cleared before loading, since the row numbers belong to the list about to be replaced.
  files->selection.Clear();
  files->LoadPlaylist(path);
  ShowFromTop(self, *view);
  return true;
}

bool PlaylistFileLister::OnBurn(engine::Control& control, const std::string&,
                                const std::string&) {
  PlaylistFileLister& self = Self(control);
  PlaylistFilesModel* files = Files(self);
  ui::ListView* view = View(self);
  if (!files || !view) return true;
  files->selection.SetModel(files);
  // Emptied first so that the toggle starts from no chosen row, whatever the user had selected.
  files->selection.Clear();
  files->selection.ToggleAll();
  // UpdateSelection returns early while the view's "Selected" is empty, so a row has to be set
  // before it is called below.
  view->Set("Selected", "0");
  files->Seek(0);
  self.engine->Set("Window", self.Get("Window"), "SetFokus", self.name);
  self.UpdateSelection();
  self.CallReference("PlayerCommand.PC_PlayerCommand.Burn", self.name);
  // The whole list stays selected until the burn command has been called, and only then is the
  // selection dropped.
  files->selection.Clear();
  Redraw(self);
  return true;
}

void PlaylistFileLister::UpdateSelection() {
  PlaylistFilesModel* files = Files(*this);
  ui::ListView* shown = View(*this);
  if (!files || !shown) return;
  std::string selected = shown->Get("Selected");
  if (selected.empty()) return;
  // The model must stand on the chosen row before its "Name" is read for the "Update" reference
  // below.
  files->SeekIndexText(selected);
  std::string update = Get("Update");
  if (!update.empty()) CallReference(update, files->GetAttribute("Name"));
  // Rows count from 0: in a list of 10, "AtEnd" becomes "true" when the first selected row is 9.
  bool atEnd = files->selection.At(0) == ViewInt(*shown, "Ytotal") - 1;
  Set("AtEnd", atEnd ? "true" : "false");
  shown->SetModel(files);
  UpdateTimeBar(*engine);
  Redraw(*this);
}

bool PlaylistFileLister::OnMouseDown(engine::Control& control, base::event& record) {
  PlaylistFileLister& self = Self(control);
  auto& press = static_cast<base::mousedownevent&>(record);
  PlaylistFilesModel* files = Files(self);
  ui::ListView* view = View(self);
  if (!files || !ClickView(self, view, press)) return true;
  std::string action = view->Get("Action");
  if (!action.empty()) {
    // A click that leaves an "Action" in the view plays at once; one that leaves none only shows
    // the chosen row.
    files->SeekIndexText(action);
    self.UpdateSelection();
    SendCommand(self, "PlaySong", "true");
    return true;
  }
  ShowRow(self, *view, *files, view->Get("Selected"));
  return true;
}

bool PlaylistFileLister::OnDrop(engine::Control& control, base::event& record) {
  PlaylistFileLister& self = Self(control);
  auto& drop = static_cast<base::dropevent&>(record);
  ui::ListView* view = View(self);
  if (!Files(self) || !view || !view->HitTest(drop.x, drop.y)) return true;
  // A drop bearing this lister's own name reorders the list; any other is passed on as new
  // entries.
  if (drop.targetName == self.name) {
    MoveWithin(self, *view, drop);
    return true;
  }
  if (drop.moving) return true;  // the pointer is still moving over the list
  // The row is stored before the drop is handed on, so that it is already in place when the drop
  // is dealt with.
  self.Set("InsertAt", std::to_string(view->RowAt(drop.x, drop.y, 1)));
  AddressDrop(self, drop);
  return true;
}

bool PlaylistFileLister::OnKeyDown(engine::Control& control, base::event& record) {
  PlaylistFileLister& self = Self(control);
  // Only a disabled lister leaves the key untaken; otherwise it counts as handled even if no
  // branch matches.
  if (!self.enabled) return false;
  auto& key = static_cast<base::keydownevent&>(record);
  PlaylistFilesModel* files = Files(self);
  ui::ListView* view = View(self);
  if (!files || !view) return true;
  if (SimpleKey(self, *view, key)) return true;
  if (key.character == 's' || key.character == 'S') {
    CurrentPlaylist::Shuffle();
    // Shuffle has rewritten the working file but not the model, so the lister sends itself the
    // reload that OnVisible answers, which also clears the selection.
    self.engine->Set(self.type, self.name, "Visible", "reload.0");
  } else if (key.character == 1) {
    browsers::ToggleAllRows(*view, *files);
    self.UpdateSelection();
    Redraw(self);
  } else if (key.keyCode == kKeyHome) {
    browsers::ChooseFirstRow(self, *view);
    self.UpdateSelection();
    Redraw(self);
  } else if (key.keyCode == kKeySpace) {
    PressSpace(self, *view, key.modifier);
  } else if (key.keyCode >= kKeyLeft && key.keyCode <= kKeyDown) {
    // StepSelection goes down for Right and Down and takes any other code of this range as a step
    // up.
    StepSelection(self, *view, key.keyCode);
  }
  return true;
}

}  // namespace playlists
