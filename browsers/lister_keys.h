// What every lister does alike with its list view: redraw it, send player commands, scroll by
// one row, step the selection with the cursor keys and open the context menu at the chosen row.
// The playlist listers use these too. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "browsers/viewed_control.h"
#include "ui/list_view.h"

namespace browsers {

// Key codes and the Shift modifier of the key records the listers look at.
constexpr int32_t kKeyLeft = 1, kKeyRight = 2, kKeyUp = 3, kKeyDown = 4, kKeyHome = 5,
                  kKeyInsert = 7, kKeyPageUp = 8, kKeyPageDown = 9, kKeyDelete = 12, kKeySpace = 14,
                  kKeyF2 = 18, kKeyF5 = 21, kKeyMenu = 30, kModifierShift = 5;

// A decimal attribute of the view as atoi reads it.
int32_t ViewInt(ui::ListView& view, const char* attribute);
// Visible = "screenupdate" to the own view.
void Redraw(ViewedControl& lister);
// (PlayerCommand, PC_PlayerCommand, command, value) through the engine.
void SendCommand(ViewedControl& lister, const std::string& command, const std::string& value);
// Page Up (one row up while Ystart > 0) and Page Down (one row down while Yend < Ytotal);
// false for any other key code.
bool ScrollOneRow(ViewedControl& lister, ui::ListView& view, int32_t keyCode);
// The row that Right or Down chooses, scrolling by one at the last whole row; -1: none.
int32_t RowBelow(engine::TreeModel& model, ui::ListView& view);
// The row that Left or Up chooses, scrolling by one at the first row drawn; -1: none.
int32_t RowAbove(engine::TreeModel& model, ui::ListView& view);
// The row alone selected, the view's Selected and the model's cursor on it.
void ChooseRow(ViewedControl& lister, ui::ListView& view, int32_t row);
// The menu key: the own Menu at the chosen row, or an open pop-up asked to close.
void OpenMenuAtChosenRow(ViewedControl& lister, ui::ListView& view);

}  // namespace browsers
