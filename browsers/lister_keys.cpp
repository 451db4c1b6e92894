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
  return true;
}

int32_t RowBelow(engine::TreeModel& model, ui::ListView& view) {
  const int32_t ystart = ViewInt(view, "Ystart"), yend = ViewInt(view, "Yend");
  const int32_t ytotal = ViewInt(view, "Ytotal");
  if (model.selection.Count() == 0) return ytotal > 0 ? 0 : -1;
  const int32_t h = model.selection.At(0);
  if (h > yend) return ystart;  // the selection lies below the rows drawn whole
  if (h == ytotal - 1 || h == ytotal) return -1;
  if (h == yend) view.SetInt("Ystart", ystart + 1);
  return std::max(h + 1, ystart);
}

int32_t RowAbove(engine::TreeModel& model, ui::ListView& view) {
  int32_t ystart = ViewInt(view, "Ystart");
  const int32_t yend = ViewInt(view, "Yend");
  if (model.selection.Count() == 0) return ViewInt(view, "Ytotal") > 0 ? yend : -1;
  const int32_t h = model.selection.At(0);
  if (h <= ystart) {
    if (!model.Seek(ystart - 1)) return -1;
    ystart = ViewInt(view, "Ystart") - 1;
    view.SetInt("Ystart", ystart);
  }
  const int32_t above = std::max(h - 1, ystart);
  return above > yend ? yend - 1 : above;
}

void ChooseRow(ViewedControl& lister, ui::ListView& view, int32_t row) {
  lister.model->selection.Clear();
  lister.model->selection.Select(row);
  view.SetInt("Selected", row);
  lister.model->Seek(row);
}

void OpenMenuAtChosenRow(ViewedControl& lister, ui::ListView& view) {
  const std::string selected = view.Get("Selected");
  if (selected.empty()) return;
  lister.model->Seek(engine::ParseLeadingInt(selected));
  if (ui::PopUpOpen) {
    engine::PopUpCloseRequested = true;
    return;
  }
  base::menuevent menu;
  menu.x = engine::ParseLeadingInt(lister.model->GetAttribute("X"));
  menu.y = engine::ParseLeadingInt(lister.model->GetAttribute("Y"));
  engine::Control::OnMenu(lister, menu);
}

}  // namespace browsers
