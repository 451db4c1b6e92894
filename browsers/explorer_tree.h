// Reads: View, Window, Events (MouseDown KeyDown Drag Drop Fokus Command), Update, DropCommand, Menu, Menus.*
//
// The computer's drives and folders as a tree (C_Explorer): choosing a drive or folder, or
// opening and closing one, lists its music (a CD drive: its tracks) in C_ExplorerLister; a
// disc put in or taken out refills the lister when the tree's current row is a CD drive. Things
// dragged over it are shown where they would land by a bar, and the drop goes to the folder
// under the pointer through the tree's DropCommand. A control type: its factory builds the
// object and fills the handler tables declared at the top of the .cpp. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "browsers/folder_tree.h"
#include "engine/class_registry.h"
#include "ui/highlight_bar.h"

namespace browsers {

class ExplorerTree : public FolderTree {
 public:
  ExplorerTree();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);
  // Engine: the own model and its list view (browsers/browser_handlers.h).
  static bool OnEngine(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  static bool OnDrop(engine::Control& control, base::event& record);
  // "cdchanged" and "cdremoved" refill the lister from a CD drive row; false when the current
  // row is none. Other commands are taken without effect.
  static bool OnCommand(engine::Control& control, base::event& record);

  // Marks the row under a drag.
  ui::HighlightBar dropHighlight;
};

}  // namespace browsers
