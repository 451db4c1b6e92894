/*
 * Turns keys, presses and drops on a lister into changes of the two places that hold its choice:
 * the model's selection and cursor, and the view's Selected and Ystart attributes.
 * ListerCommandKey handles the command keys and leaves the rest to ScrollOneRow; for a selection
 * step, RowBelow or RowAbove finds the row and ChooseRow then takes it. Those two may already
 * scroll the view while they look, so call them once for each key press. Row numbers count from 0.
 */
#include "browsers/lister_keys.h"

#include <algorithm>

#include "browsers/browser_handlers.h"
#include "engine/shared_values.h"
#include "engine/window_proc.h"
#include "ui/popup.h"

namespace browsers {

int32_t ViewInt(ui::ListView& view, const char* attribute) {
  return engine::ParseLeadingInt(view.Get(attribute));
}

void Redraw(ViewedControl& lister) {
  EngineOf(lister).Set(lister.viewType, lister.viewName, "Visible", "screenupdate");
}

void SendCommand(ViewedControl& lister, const std::string& command, const std::string& value) {
  EngineOf(lister).Set("PlayerCommand", "PC_PlayerCommand", command, value);
}

bool ScrollOneRow(ViewedControl& lister, ui::ListView& view, int32_t keyCode) {
  const int32_t ystart = ViewInt(view, "Ystart");
  bool move = false;
  if (keyCode == kKeyPageUp)
    move = ystart > 0;
  else if (keyCode == kKeyPageDown)
    move = ViewInt(view, "Yend") < ViewInt(view, "Ytotal");
  else
    return false;
  if (move) {
    view.SetInt("Ystart", keyCode == kKeyPageUp ? ystart - 1 : ystart + 1);
    Redraw(lister);
  }
  // True even at either end of the list, where nothing moved: the key still counts as handled.
  return true;
}

int32_t RowBelow(engine::TreeModel& model, ui::ListView& view) {
  const int32_t ystart = ViewInt(view, "Ystart"), yend = ViewInt(view, "Yend");
  const int32_t ytotal = ViewInt(view, "Ytotal");
  if (model.selection.Count() == 0) return ytotal > 0 ? 0 : -1;
  // Only the first entry of a multiple selection counts. With Ystart 0, Yend 9 and Ytotal 20, row
  // 9 scrolls to Ystart 1 and gives 10, while row 15 gives 0.
  const int32_t h = model.selection.At(0);
  if (h > yend) return ystart;  // the selection lies below the rows drawn whole
  // Comes before the scroll below, so that the last row does not move the view.
  if (h == ytotal - 1 || h == ytotal) return -1;
  if (h == yend) view.SetInt("Ystart", ystart + 1);
  return std::max(h + 1, ystart);
}

int32_t RowAbove(engine::TreeModel& model, ui::ListView& view) {
  int32_t ystart = ViewInt(view, "Ystart");
  const int32_t yend = ViewInt(view, "Yend");
  if (model.selection.Count() == 0) return LastWholeRow(view);
  const int32_t h = model.selection.At(0);
  if (h <= ystart) {
    // A failed Seek ends the step before Ystart is touched. With Ystart 5 and row 5 or row 2
    // chosen, Ystart becomes 4 and row 4 is returned.
    if (!model.Seek(ystart - 1)) return -1;
    ystart = ViewInt(view, "Ystart") - 1;
    view.SetInt("Ystart", ystart);
  }
  const int32_t above = std::max(h - 1, ystart);
  // Brings a choice below the window back into it: with Ystart 0, Yend 9 and row 15 chosen, 14
  // lies past Yend and 8 is returned.
  return above > yend ? yend - 1 : above;
}

int32_t LastWholeRow(ui::ListView& view) {
  const int32_t ytotal = ViewInt(view, "Ytotal");
  return ytotal > 0 ? std::min(ViewInt(view, "Yend"), ytotal - 1) : -1;
}

void ChooseRow(ViewedControl& lister, ui::ListView& view, int32_t row) {
  lister.model->selection.Clear();
  lister.model->selection.Select(row);
  view.SetInt("Selected", row);
  lister.model->Seek(row);
}

void ToggleAllRows(ui::ListView& view, TreeModelBase& model) {
  model.selection.ToggleAll();
  view.Set("Selected", "0");
  model.SeekIndexText("0");
}

void ChooseFirstRow(ViewedControl& lister, ui::ListView& view) {
  view.Set("Ystart", "0");
  ChooseRow(lister, view, 0);
}

void OpenMenuAtChosenRow(ViewedControl& lister, ui::ListView& view, bool needsChosenRow) {
  const std::string selected = view.Get("Selected");
  if (selected.empty() && needsChosenRow) return;
  // X and Y below are read at the model's cursor, so the cursor has to reach the chosen row first.
  if (!selected.empty()) lister.model->Seek(engine::ParseLeadingInt(selected));
  if (ui::PopUpOpen) {
    engine::PopUpCloseRequested = true;
    return;
  }
  base::menuevent menu;
  menu.x = engine::ParseLeadingInt(lister.model->GetAttribute("X"));
  menu.y = engine::ParseLeadingInt(lister.model->GetAttribute("Y"));
  engine::Control::OnMenu(lister, menu);
}

bool ListerCommandKey(ViewedControl& lister, ui::ListView& view, int32_t keyCode,
                      engine::AttributeHandler onVisible, bool insertAdds) {
  switch (keyCode) {
    case kKeyF5:
      onVisible(lister, "Visible", "reload.0");
      return true;
    case kKeyDelete:
      SendCommand(lister, "Delete", lister.name);
      return true;
    case kKeyInsert:
      if (!insertAdds) return false;
      SendCommand(lister, "AddToList", lister.name);
      return true;
    case kKeyF2:
      SendCommand(lister, "Rename", lister.name);
      return true;
    case kKeyMenu:
      OpenMenuAtChosenRow(lister, view);
      return true;
    default:
      return ScrollOneRow(lister, view, keyCode);
  }
}

bool ClickView(ViewedControl& lister, ui::ListView* view, base::mousedownevent& press) {
  if (view == nullptr || !view->HitTest(press.x, press.y)) return false;
  view->Click(press);
  lister.Set("Status", "changed");
  return true;
}

void ShowRow(ViewedControl& lister, ui::ListView& view, TreeModelBase& model,
             const std::string& row) {
  if (row.empty()) return;
  model.SeekIndexText(row);
  view.SetModel(&model);
  Redraw(lister);
}

void TakeForeignDrop(ViewedControl& lister, base::dropevent& drop) {
  // The listers share one place on screen: a hidden one under the pointer takes nothing.
  if (!lister.enabled || drop.targetName == lister.name || drop.moving) return;
  if (drop.targetType == "PlaylistFileLister") {
    SendCommand(lister, "Delete", "C_PlaylistFileLister");
    return;
  }
  AddressDrop(lister, drop);
}

void AddressDrop(ViewedControl& lister, base::dropevent& drop) {
  // Until here these two fields describe where the drag began, which TakeForeignDrop relies on;
  // its tests must therefore run before this overwrites them.
  drop.targetType = lister.type;
  drop.targetName = lister.name;
  drop.dropCommand = lister.Get("DropCommand");
}

}  // namespace browsers
