// What the three folder trees (archive, explorer, playlist folders) share: a folder tree in the
// view that steers one lister. Choosing a folder fills the lister with its path; a click on an
// expander or a double click opens or closes a folder in place; the keys scroll, step the
// selection, reload and send the folder commands. The types differ only in their TreeKind and in
// their drop and command handlers. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browsers/browser_handlers.h"
#include "browsers/folder_navigation.h"
#include "browsers/viewed_control.h"

namespace ui {
class HighlightBar;
class ListView;
}

namespace browsers {

// The per-type differences of a folder tree.
struct TreeKind {
  const char* listerType;  // the lister a chosen folder fills
  const char* listerName;
  // The path of a row (index text) that the lister is filled with; empty when it is no row.
  std::string (*pathOf)(FolderModel& model, const std::string& row);
  bool browseSetsFolder;     // Browse makes its value the current folder (else it is ignored)
  bool activateFills;        // Visible = "activate" fills the lister with the chosen row
  bool fillOnOpen;           // opening or closing a row fills the lister with the chosen row
  bool keepsCurrentItem;     // remembers the row last opened, closed or chosen with the mouse
  bool normalisesSelection;  // a click drops chosen rows whose ancestor is chosen too
  bool deleteKey;            // Delete sends the Delete command
};

// FolderModel::FullPathOf as a TreeKind's pathOf.
std::string FolderPathOf(FolderModel& model, const std::string& row);

class FolderTree : public ViewedControl {
 public:
  explicit FolderTree(TreeKind kind) : kind_(kind) {}

  // Visible: "true" shows the view; "activate" fills the lister (where the kind says so);
  // "reload" lists the current folder again from the top; "reload.<n>" rebuilds around the n-th
  // chosen row keeping open folders open.
  static bool OnVisible(engine::Control& control, const std::string& attribute,
                        const std::string& value);
  // Browse: the value (a folder) made current where the kind says so, then listed again.
  static bool OnBrowse(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  // False when the view's chosen row is no row of the model.
  static bool OnMouseDown(engine::Control& control, base::event& record);
  // False, not handled, while the tree is disabled.
  static bool OnKeyDown(engine::Control& control, base::event& record);
  // Engine: DragActive back to false, then the common binding (browsers/browser_handlers.h).
  static bool HandleTreeEngine(engine::Control& control, const std::string& value,
                               const ModelFactory& make);

  FolderModel* Folder();
  ui::ListView* View();
  // The lister's Fill with the path of the first chosen row; nothing when none is chosen.
  void FillListerWithChosen();
  // The lister's Fill with the path of that row.
  void FillLister(const std::string& row);
  // The view shows the model again and is brought to the screen.
  void ShowModel();

  // Set only by the playlist tree's timer scrolling, which nothing starts (see playlist_tree.h).
  bool dragActive = false;
  // The row last opened, closed or chosen with the mouse (index text), for kinds that keep it.
  std::string currentItem;

 protected:
  const TreeKind& Kind() const { return kind_; }

 private:
  void ApplyVisible(const std::string& value);
  void Rebuild(const std::string& value);
  // Fills the lister with the chosen folder, or with the current folder when none is chosen.
  void ShowPlaceInLister();
  // The paths of the chosen rows; ChooseAgain chooses the rows that now have them (false, and
  // the choice untouched, when none has).
  std::vector<std::string> ChosenPaths();
  bool ChooseAgain(const std::vector<std::string>& paths);
  // Opens or closes row `row` after a click on its expander or a double click; the opened rows
  // scroll into view below the clicked point.
  void OpenOrClose(const std::string& row, const base::mousedownevent& press);
  // A plain click chose `row`; false when it is no row.
  bool Choose(const std::string& row);
  void StepSelection(int32_t keyCode);
  void KeyCommand(int32_t keyCode);

  TreeKind kind_;
};

// --- Drops on a tree ---

// The drop bar moved to the row under the pointer (Track's bounds, offset, grey 255 and alpha),
// snapped to the view's own rows, and the view's area marked for redrawing.
void TrackDropBar(FolderTree& tree, ui::HighlightBar& bar, const base::dropevent& drop,
                  int rowHeight, int top, int bottom, int offset, int alpha);
// The drop bar hidden and the view's area marked for redrawing; false when it was not shown.
bool HideDropBar(FolderTree& tree, ui::HighlightBar& bar);
// A plain left click of the view at the point, as the mouse would give it.
void ClickAt(ui::ListView& view, int32_t x, int32_t y);
// A plain click at the drop point; true when it left the row under the point chosen, so that
// the drop has a folder to go to (a drop below the rows, or on an expander, has none).
bool ClickDropRow(FolderTree& tree, const base::dropevent& drop);

}  // namespace browsers
