// What the archive and explorer listers share: one folder's items as a flat list in the view,
// chosen, played, dragged, renamed, deleted and added to the playlist with mouse and keys. The
// two types differ only in their ListerKind. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "browsers/folder_navigation.h"
#include "browsers/viewed_control.h"

namespace ui {
class ListView;
}

namespace browsers {

// The per-type differences of a music lister.
struct ListerKind {
  const char* musicFilesState;  // State of B_MusicFiles on Visible = "enable"
  const char* group;            // "ArchivLister": C_ArchivLister, LV_, SBV_, SBH_ArchivLister
};

class MusicLister : public ViewedControl {
 public:
  explicit MusicLister(ListerKind kind) : kind_(kind) {}

  // Visible: "true", "reload.0", "enable", "Model.<anything>" (the item count into ViewValue).
  static bool OnVisible(engine::Control& control, const std::string& attribute,
                        const std::string& value);
  // Fill: lists the folder or place and gives the listing area to this lister's group.
  static bool OnFill(engine::Control& control, const std::string& attribute,
                     const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnDrop(engine::Control& control, base::event& record);
  // False, not handled, while the lister is disabled.
  static bool OnKeyDown(engine::Control& control, base::event& record);

  // Takes over the view's chosen row: cursor, Update call, AtEnd, redraw.
  void UpdateSelection();

 private:
  FolderModel* Folder();
  ui::ListView* View();
  void StepSelection(ui::ListView& view, int32_t keyCode);
  void PressSpace(ui::ListView& view, int32_t modifier);
  bool CommandKey(ui::ListView& view, const base::keydownevent& key);

  ListerKind kind_;
};

// The handler tables of a music lister type, with its own Engine handler.
AttributeTable MusicListerAttributes(engine::AttributeHandler onEngine);
EventTable MusicListerEvents();

}  // namespace browsers
