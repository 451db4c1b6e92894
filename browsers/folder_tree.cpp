#include "browsers/folder_tree.h"

#include <algorithm>

#include "browsers/lister_keys.h"
#include "ui/highlight_bar.h"
#include "ui/list_view.h"
#include "ui/window_surface.h"

namespace browsers {
namespace {

FolderTree& Self(engine::Control& control) { return static_cast<FolderTree&>(control); }

}  // namespace

std::string FolderPathOf(FolderModel& model, const std::string& row) {
  return model.FullPathOf(row);
}

FolderModel* FolderTree::Folder() { return dynamic_cast<FolderModel*>(model.get()); }
ui::ListView* FolderTree::View() { return dynamic_cast<ui::ListView*>(view); }

bool FolderTree::HandleTreeEngine(engine::Control& control, const std::string& value,
                                  const ModelFactory& make) {
  if (value == "new") Self(control).dragActive = false;
  return HandleEngine(control, value, make);
}

void FolderTree::FillLister(const std::string& row) {
  FolderModel* folder = Folder();
  if (folder == nullptr) return;
  // A row that is none gives the empty path, and a set with an empty value does nothing.
  EngineOf(*this).Set(kind_.listerType, kind_.listerName, "Fill", kind_.pathOf(*folder, row));
}

void FolderTree::FillListerWithChosen() {
  FolderModel* folder = Folder();
  if (folder == nullptr || folder->selection.Count() == 0) return;
  FillLister(std::to_string(folder->selection.At(0)));
}

void FolderTree::ShowModel() {
  if (ui::ListView* shown = View()) shown->SetModel(model.get());
  Redraw(*this);
}

// --- Visible and Browse ---

bool FolderTree::OnVisible(engine::Control& control, const std::string&,
                           const std::string& value) {
  Self(control).ApplyVisible(value);
  return true;
}

void FolderTree::ApplyVisible(const std::string& value) {
  if (value == "true") EngineOf(*this).Set(viewType, viewName, "Visible", "true");
  FolderModel* folder = Folder();
  ui::ListView* shown = View();
  if (folder == nullptr || shown == nullptr) return;
  if (value == "true") ShowPlaceInLister();
  if (value == "activate" && kind_.activateFills) {
    const std::string chosen = shown->Get("Selected");
    if (!chosen.empty()) FillLister(chosen);
  }
  if (value.compare(0, 6, "reload") != 0) return;
  if (value.find('.') == std::string::npos) {
    folder->selection.Clear();
    folder->Reload();
    shown->ScrollHome();
    ShowModel();
    return;
  }
  Rebuild(value);
}

// A page that comes up shows its own place in the listing area: the chosen folder, or with none
// the tree's current folder (the explorer's is its drives, which its lister shows as no songs).
// Either way the page's own lister takes the area, so no other page's list stays in the middle.
void FolderTree::ShowPlaceInLister() {
  FolderModel& folder = *Folder();
  if (folder.selection.Count() > 0)
    FillListerWithChosen();
  else
    EngineOf(*this).Set(kind_.listerType, kind_.listerName, "Fill", folder.CurrentFolder());
}

std::vector<std::string> FolderTree::ChosenPaths() {
  FolderModel& folder = *Folder();
  std::vector<std::string> paths;
  for (int32_t n = 0; n < folder.selection.Count(); ++n)
    paths.push_back(kind_.pathOf(folder, std::to_string(folder.selection.At(n))));
  return paths;
}

bool FolderTree::ChooseAgain(const std::vector<std::string>& paths) {
  FolderModel& folder = *Folder();
  std::vector<int32_t> rows;
  for (int32_t row = 0; row < folder.Count(); ++row) {
    const std::string path = kind_.pathOf(folder, std::to_string(row));
    if (std::find(paths.begin(), paths.end(), path) != paths.end()) rows.push_back(row);
  }
  if (rows.empty()) return false;
  folder.selection.Clear();
  for (int32_t row : rows) folder.selection.Select(row);
  return true;
}

// "reload.<n>": the n-th chosen row decides around which row the tree is built again (a chosen
// last row may be taken away, so the row above it serves). Rows are positions: the folders
// chosen before are chosen again where they now stand, so the highlight never moves to another
// folder; when they are gone and the lister is not filled, nothing stays chosen.
void FolderTree::Rebuild(const std::string& value) {
  FolderModel& folder = *Folder();
  const std::vector<std::string> chosen = ChosenPaths();
  const long n = LeadingInteger(value.substr(value.find('.') + 1));
  int32_t d = (n < 0 || n > INT32_MAX) ? -1 : folder.selection.At(static_cast<int32_t>(n));
  if (!folder.Seek(d + 1)) {
    folder.selection.Clear();
    --d;
  }
  if (d >= 1)
    folder.Refresh(std::to_string(d));
  else
    folder.Reload();
  if (!ChooseAgain(chosen) && d < 1) folder.selection.Clear();
  folder.Expand("ShowStatus");
  if (d >= 1) FillListerWithChosen();
  ShowModel();
}

bool FolderTree::OnBrowse(engine::Control& control, const std::string&, const std::string& value) {
  FolderTree& self = Self(control);
  FolderModel* folder = self.Folder();
  ui::ListView* shown = self.View();
  if (folder == nullptr || shown == nullptr) return true;
  if (self.kind_.browseSetsFolder) folder->SetFolder(value);
  folder->selection.Clear();
  folder->Reload();
  shown->ScrollHome();
  self.ShowModel();
  return true;
}

// --- Mouse ---

bool FolderTree::OnMouseDown(engine::Control& control, base::event& record) {
  FolderTree& self = Self(control);
  auto& press = static_cast<base::mousedownevent&>(record);
  ui::ListView* shown = self.View();
  if (self.Folder() == nullptr || shown == nullptr || !shown->HitTest(press.x, press.y))
    return true;
  shown->Click(press);
  if (shown->BelowLastRow(press.y)) {
    // Below the rows nothing is chosen: the folder chosen before must not open on a double
    // click there, so the selection goes.
    self.Folder()->selection.Clear();
    shown->Set("Selected", "");
    Redraw(self);
    return true;
  }
  std::string row = shown->Get("TreeNodeAction");
  if (!row.empty() || press.doubleClick == 1) {
    const std::string chosen = shown->Get("Selected");
    if (row.empty()) row = chosen;
    // A double click that chose no row (below the rows of a tree never clicked) opens nothing.
    if (!row.empty() && self.Folder()->SeekIndexText(row) &&
        !self.Folder()->GetAttribute("TreeNodeStatus").empty()) {
      self.OpenOrClose(row, press);
      return true;
    }
  }
  const std::string chosen = shown->Get("Selected");
  if (chosen.empty()) return true;
  return self.Choose(chosen);
}

void FolderTree::OpenOrClose(const std::string& row, const base::mousedownevent& press) {
  FolderModel& folder = *Folder();
  ui::ListView& shown = *View();
  folder.SeekIndexText(row);
  const int before = folder.Count();
  const std::string status = folder.GetAttribute("TreeNodeStatus");
  if (status == "Plus")
    folder.Expand("TreeNodeStatus");
  else if (status == "Minus")
    folder.Collapse("TreeNodeStatus");
  folder.Expand("ShowStatus");
  if (folder.selection.Count() > 0) {
    if (kind_.fillOnOpen) FillListerWithChosen();
    if (kind_.keepsCurrentItem) currentItem = row;
  }
  shown.SetModel(&folder);
  const int32_t added = folder.Count() - before;
  const int32_t ystart = ViewInt(shown, "Ystart");
  const int32_t ytotal = ViewInt(shown, "Ytotal"), yend = ViewInt(shown, "Yend");
  if (added > 0 && (ystart != 0 || ytotal != yend)) {
    // The new rows scroll into view, but the clicked row never above the top.
    const int32_t clicked = shown.RowAt(press.x, press.y, 0);
    if (clicked + added > yend) shown.SetInt("Ystart", ystart + std::min(added, clicked - ystart));
  }
  Redraw(*this);
}

bool FolderTree::Choose(const std::string& row) {
  FolderModel& folder = *Folder();
  if (!folder.SeekIndexText(row)) return false;
  if (kind_.normalisesSelection) folder.NormaliseSelection();
  folder.Expand("ShowStatus");
  const std::string update = Get("Update");
  if (!update.empty() && folder.SeekIndexText(row))
    CallReference(update, folder.GetAttribute("Name"));
  FillLister(row);
  View()->SetModel(&folder);
  if (kind_.keepsCurrentItem) currentItem = row;
  Redraw(*this);
  return true;
}

// --- Keys ---

bool FolderTree::OnKeyDown(engine::Control& control, base::event& record) {
  FolderTree& self = Self(control);
  if (!self.enabled) return false;
  const auto& key = static_cast<base::keydownevent&>(record);
  if (self.Folder() == nullptr || self.View() == nullptr) return true;
  if (key.keyCode == kKeyDown || key.keyCode == kKeyUp)
    self.StepSelection(key.keyCode);
  else
    self.KeyCommand(key.keyCode);
  return true;
}

void FolderTree::KeyCommand(int32_t keyCode) {
  switch (keyCode) {
    case kKeyF5:
      ApplyVisible("reload.0");
      break;
    case kKeyInsert:
      SendCommand(*this, "NewFolder", name);
      break;
    case kKeyF2:
      SendCommand(*this, "Rename", name);
      break;
    case kKeyDelete:
      if (kind_.deleteKey) SendCommand(*this, "Delete", name);
      break;
    case kKeyMenu:
      OpenMenuAtChosenRow(*this, *View(), false);
      break;
    default:
      ScrollOneRow(*this, *View(), keyCode);
  }
}

// Down and Up: the neighbouring row alone chosen, and the lister filled with it.
void FolderTree::StepSelection(int32_t keyCode) {
  FolderModel& folder = *Folder();
  ui::ListView& shown = *View();
  int32_t row = -1;
  if (folder.selection.Count() == 0)
    row = LastWholeRow(shown);
  else
    row = keyCode == kKeyDown ? RowBelow(folder, shown) : RowAbove(folder, shown);
  if (row < 0) return;
  ChooseRow(*this, shown, row);
  const std::string update = Get("Update");
  if (!update.empty()) CallReference(update, folder.GetAttribute("Name"));
  folder.Expand("ShowStatus");
  FillListerWithChosen();
  Redraw(*this);
}

// --- Drops ---

namespace {

void InvalidateView(FolderTree& tree, ui::HighlightBar& bar) {
  ui::WindowSurface* surface = tree.GetSurface();
  if (surface != nullptr && tree.view != nullptr)
    bar.InvalidateArea(*surface, tree.view->x, tree.view->y, tree.view->width,
                       tree.view->height);
}

}  // namespace

void TrackDropBar(FolderTree& tree, ui::HighlightBar& bar, const base::dropevent& drop,
                  int rowHeight, int top, int bottom, int offset, int alpha) {
  ui::WindowSurface* surface = tree.GetSurface();
  if (surface == nullptr || tree.view == nullptr) return;
  bar.Track(*surface, tree.view->x, drop.y, tree.view->width, rowHeight, top, bottom, offset,
            255, alpha, tree.view->y - 1);
  InvalidateView(tree, bar);
}

bool HideDropBar(FolderTree& tree, ui::HighlightBar& bar) {
  if (!bar.Hide()) return false;
  InvalidateView(tree, bar);
  return true;
}

void ClickAt(ui::ListView& view, int32_t x, int32_t y) {
  base::mousedownevent press;
  press.x = x;
  press.y = y;
  press.button = 1;
  view.Click(press);
}

bool ClickDropRow(FolderTree& tree, const base::dropevent& drop) {
  ui::ListView* shown = tree.View();
  if (shown == nullptr || tree.model == nullptr) return false;
  ClickAt(*shown, drop.x, drop.y);
  if (shown->Get("Selected").empty()) return false;
  const int32_t row = shown->RowAt(drop.x, drop.y, 0);
  return row >= 0 && row < tree.model->Count() && tree.model->selection.IsSelected(row);
}

}  // namespace browsers
