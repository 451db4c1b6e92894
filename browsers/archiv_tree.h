// Reads: View, Window, Events (MouseDown KeyDown Drag Drop Fokus), Update, DropCommand, Menu, Menus.*, Folder.StartArchive.Text, Folder.Working.Text
// Writes: WorkingPath
//
// The folders of the music archive as a tree (C_Archiv): choosing a folder lists its music in
// C_ArchivLister; opening or closing a folder leaves the lister as it is. Things dragged over
// the rows are shown where they would land by a bar, and the drop goes to the folder under the
// pointer through the tree's DropCommand. A control type: its factory builds the object and
// fills the handler tables declared at the top of the .cpp. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "browsers/folder_tree.h"
#include "engine/class_registry.h"
#include "ui/highlight_bar.h"

namespace browsers {

class ArchivTree : public FolderTree {
 public:
  ArchivTree();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);
  // Engine: the own model and its list view (browsers/browser_handlers.h).
  static bool OnEngine(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  static bool OnDrop(engine::Control& control, base::event& record);

  // The size all rows need, measured when a drag first moves: the bar shows over the rows only.
  int32_t contentWidth = 0;
  int32_t contentHeight = 0;
  // Marks the row under a drag.
  ui::HighlightBar dropHighlight;

 private:
  void HoverOverRows(base::dropevent& drop);
  void HoverBelowRows(const base::dropevent& drop);
  void TakeRelease(base::dropevent& drop);
  // The DragDrop control of the record told to show or hide its icon.
  void SetIcon(const base::dropevent& drop, const char* command);
};

}  // namespace browsers
