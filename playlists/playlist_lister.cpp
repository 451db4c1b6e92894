/*
 * Lists the playlist files of one folder and turns attribute writes and input events into changes
 * of the model's selection and of the view. Engine has to build the model and bind the view first;
 * handlers that need them return without acting until then. Fill points the model at a folder,
 * hands it to the view and switches the listing area over. Mouse and arrow keys first change the
 * row chosen in the view, then call OpenSelected, which reads the view's Action and Selected to
 * decide between opening a playlist and only seeking its row. Action holds a row number, so it is
 * emptied whenever the rows change.
 */
#include "playlists/playlist_lister.h"

#include "browsers/browser_handlers.h"
#include "browsers/lister_keys.h"
#include "playlists/playlist_folder_model.h"
#include "ui/list_view.h"

namespace playlists {
namespace {

using browsers::ChooseRow;
using browsers::ClickView;
using browsers::Redraw;
using browsers::RowAbove;
using browsers::RowBelow;
using browsers::kKeyDown;
using browsers::kKeyUp;

// The handler tables, by attribute name and by event class. Command records pass by.
const browsers::AttributeTable kAttributeHandlers = {
    {"Visible", &PlaylistLister::OnVisible},
    {"Engine", &PlaylistLister::OnEngine},
    {"Fill", &PlaylistLister::OnFill},
    {"DragDrop", &browsers::OnDragDropPlaylist},
};
const browsers::EventTable kEventHandlers = {
    {base::EventClass::MouseDown, &PlaylistLister::OnMouseDown},
    {base::EventClass::Drag, &browsers::OnDragLister},
    {base::EventClass::Drop, &PlaylistLister::OnDrop},
    {base::EventClass::KeyDown, &PlaylistLister::OnKeyDown},
    {base::EventClass::Fokus, &browsers::OnFokus},
};

// The three listers that share the listing area, in the order Fill switches them.
constexpr const char* kListerGroups[][2] = {
    {"ExplorerLister", "ExplorerLister"},
    {"ArchivLister", "ArchivLister"},
    {"PlaylistLister", "PlaylistLister"},
};

// The cast is not checked at run time, so these handlers must be given a PlaylistLister; Create
// passes their tables to MakeControl for just that type.
PlaylistLister& Self(engine::Control& control) { return static_cast<PlaylistLister&>(control); }
// Null while there is no model or it is of another type, so callers test the result.
PlaylistFolderModel* Folders(PlaylistLister& self) {
  return dynamic_cast<PlaylistFolderModel*>(self.model.get());
}
ui::ListView* View(PlaylistLister& self) { return dynamic_cast<ui::ListView*>(self.view); }

// Each control of a lister group: the lister C_<suffix>, its view and its two scroll bars.
void SetGroupVisible(engine::ControlEngine& engine, const char* type, const char* suffix,
                     const char* value) {
  // The suffix "ArchivLister" gives C_ArchivLister, LV_ArchivLister, SBV_ArchivLister and
  // SBH_ArchivLister.
  std::string tail = suffix;
  engine.Set(type, "C_" + tail, "Visible", value);
  engine.Set("ListView", "LV_" + tail, "Visible", value);
  engine.Set("Scroller", "SBV_" + tail, "Visible", value);
  engine.Set("Scroller", "SBH_" + tail, "Visible", value);
}

// Down and Up: the neighbouring row alone chosen. After a double click the user is opening
// playlists: the new row is opened in turn, never the one opened before.
void StepSelection(PlaylistLister& self, ui::ListView& view, int32_t keyCode) {
  int32_t row = keyCode == kKeyDown ? RowBelow(*self.model, view) : RowAbove(*self.model, view);
  if (row < 0) return;
  // Taken before ChooseRow, so nothing that call does to Action can sway the decision.
  const bool opening = !view.Get("Action").empty();
  ChooseRow(self, view, row);
  // With Action at 4, Down to row 5 sets Action to 5 and OpenSelected opens row 5. With Action
  // empty it stays empty, and OpenSelected only seeks the chosen row.
  if (opening) view.SetInt("Action", row);
  self.OpenSelected();
}

// The rows are new: no double click stands for one of them.
void ForgetDoubleClick(ui::ListView& view) { view.Set("Action", ""); }

// The keys that send a command, scroll or reload; true when the key was one of them.
bool SimpleKey(PlaylistLister& self, ui::ListView& view, int32_t keyCode) {
  return browsers::ListerCommandKey(self, view, keyCode, &PlaylistLister::OnVisible, true);
}

}  // namespace

std::unique_ptr<engine::Control> PlaylistLister::Create() {
  return browsers::MakeControl<PlaylistLister>(kAttributeHandlers, kEventHandlers);
}

void PlaylistLister::Register(engine::ClassRegistry& registry) {
  registry.Register("PlaylistLister", &PlaylistLister::Create);
}

bool PlaylistLister::OnEngine(engine::Control& control, const std::string&,
                              const std::string& value) {
  return browsers::HandleEngine(control, value, [](engine::ControlEngine& engine) {
    // False selects files mode, which starts in the working folder; the tree passes true to the
    // same model.
    return std::make_unique<PlaylistFolderModel>(false, engine);
  });
}

bool PlaylistLister::OnVisible(engine::Control& control, const std::string&,
                               const std::string& value) {
  PlaylistLister& self = Self(control);
  if (value == "true") self.engine->Set(self.viewType, self.viewName, "Visible", "true");
  // OnFill sends "enable" to its own group, so the button follows each switch to this lister. The
  // "disable" sent by other listers matches no test here.
  if (value == "enable") self.engine->Set("Button", "B_MusicFiles", "State", "Playlist");
  PlaylistFolderModel* folders = Folders(self);
  ui::ListView* view = View(self);
  if (value == "reload.0" && folders && view) {
    // A reload can add or drop files, so the row numbers in Action and in the selection are
    // dropped before the model reads the folder again.
    ForgetDoubleClick(*view);
    folders->selection.Clear();
    folders->Reload();
    view->ScrollHome();
    view->SetModel(folders);
    Redraw(self);
  }
  return true;
}

bool PlaylistLister::OnFill(engine::Control& control, const std::string&,
                            const std::string& folder) {
  PlaylistLister& self = Self(control);
  PlaylistFolderModel* folders = Folders(self);
  ui::ListView* view = View(self);
  // Returning here also leaves the listing area as it was, because the groups are switched further
  // down.
  if (!folders || !view) return true;
  ForgetDoubleClick(*view);
  folders->selection.Clear();
  folders->SetFolder(folder);
  view->ScrollHome();
  view->SetModel(folders);
  for (const auto& [type, suffix] : kListerGroups) {
    // Made a std::string so that == compares the characters and not two pointers.
    bool own = std::string(type) == "PlaylistLister";
    // This group stands last in the table, so the other two are disabled before it is enabled.
    SetGroupVisible(*self.engine, type, suffix, own ? "enable" : "disable");
  }
  Redraw(self);
  return true;
}

void PlaylistLister::OpenSelected() {
  PlaylistFolderModel* folders = Folders(*this);
  ui::ListView* shown = View(*this);
  if (!folders || !shown) return;
  std::string action = shown->Get("Action");
  if (action.empty()) {
    std::string selected = shown->Get("Selected");
    if (selected.empty()) return;
    // Without a double click the chosen row only becomes the model's current one;
    // C_PlaylistFileLister keeps what it shows.
    folders->SeekIndexText(selected);
    shown->SetModel(folders);
    Redraw(*this);
    return;
  }
  // Sought first, because the Name passed on below is read from the model's current row. Action
  // stays set afterwards, which is what lets StepSelection open the next row on Up or Down.
  folders->SeekIndexText(action);
  std::string update = Get("Update");
  if (!update.empty()) CallReference(update, folders->GetAttribute("Name"));
  shown->SetModel(folders);
  std::string path = folders->FullPathOf(action);
  if (!path.empty()) engine->Set("PlaylistFileLister", "C_PlaylistFileLister", "Fill", path);
  Redraw(*this);
}

bool PlaylistLister::OnMouseDown(engine::Control& control, base::event& record) {
  PlaylistLister& self = Self(control);
  auto& press = static_cast<base::mousedownevent&>(record);
  // ClickView has to run before OpenSelected, which reads the row from the view. A press it does
  // not take opens nothing but still counts as handled.
  if (!Folders(self) || !ClickView(self, View(self), press)) return true;
  self.OpenSelected();
  return true;
}

bool PlaylistLister::OnDrop(engine::Control& control, base::event& record) {
  PlaylistLister& self = Self(control);
  auto& drop = static_cast<base::dropevent&>(record);
  ui::ListView* view = View(self);
  if (!view || !view->HitTest(drop.x, drop.y)) return true;
  browsers::TakeForeignDrop(self, drop);
  return true;
}

bool PlaylistLister::OnKeyDown(engine::Control& control, base::event& record) {
  PlaylistLister& self = Self(control);
  if (!self.enabled) return false;
  auto& key = static_cast<base::keydownevent&>(record);
  PlaylistFolderModel* folders = Folders(self);
  ui::ListView* view = View(self);
  if (!folders || !view) return true;
  // Tested ahead of the key codes, so this key reaches neither SimpleKey nor StepSelection.
  if (key.character == 1) {
    browsers::ToggleAllRows(*view, *folders);
    ForgetDoubleClick(*view);  // choosing every row opens none
    self.OpenSelected();
    // OpenSelected returns without a redraw when Selected is empty, so the toggled rows are
    // redrawn here in either case.
    Redraw(self);
  } else if (!SimpleKey(self, *view, key.keyCode) &&
             (key.keyCode == kKeyDown || key.keyCode == kKeyUp)) {
    StepSelection(self, *view, key.keyCode);
  }
  return true;
}

}  // namespace playlists
