// What every lister does alike with its list view: redraw it, send player commands, scroll by
// one row, step the selection with the cursor keys and open the context menu at the chosen row.
// The playlist listers use these too. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "browsers/tree_model_ops.h"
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
// The last row drawn whole, which Up takes when nothing is chosen; never past the last row (when
// every row fits, Yend counts them all); -1 for an empty list.
int32_t LastWholeRow(ui::ListView& view);
// The row alone selected, the view's Selected and the model's cursor on it.
void ChooseRow(ViewedControl& lister, ui::ListView& view, int32_t row);
// Control+A: every row's selection toggled, the view's Selected and the model's cursor on row 0.
void ToggleAllRows(ui::ListView& view, TreeModelBase& model);
// Home: the view scrolled to the top and the first row alone chosen.
void ChooseFirstRow(ViewedControl& lister, ui::ListView& view);
// The menu key: the own Menu at the chosen row, or an open pop-up asked to close. Without a
// chosen row nothing opens, unless `needsChosenRow` is false: then the menu opens at the row
// under the model's cursor.
void OpenMenuAtChosenRow(ViewedControl& lister, ui::ListView& view, bool needsChosenRow = true);
// F5 calls `onVisible` with "reload.0"; Delete, F2 and (with `insertAdds`) Insert send Delete,
// Rename and AddToList for the lister; the menu key opens the menu; Page Up/Down scroll.
// True when the key was one of them.
bool ListerCommandKey(ViewedControl& lister, ui::ListView& view, int32_t keyCode,
                      engine::AttributeHandler onVisible, bool insertAdds);
// A press on the view: clicked, Status "changed"; false when there is no view or it missed.
bool ClickView(ViewedControl& lister, ui::ListView* view, base::mousedownevent& press);
// The row of that index text made the cursor and shown; nothing when the text is empty.
void ShowRow(ViewedControl& lister, ui::ListView& view, TreeModelBase& model,
             const std::string& row);
// A drop whose drag began elsewhere: playlist entries dragged out are deleted from the
// playlist, anything else is addressed to the lister. Own drags, moves and a hidden lister
// pass by.
void TakeForeignDrop(ViewedControl& lister, base::dropevent& drop);
// The drop addressed to the lister with its DropCommand.
void AddressDrop(ViewedControl& lister, base::dropevent& drop);

}  // namespace browsers
