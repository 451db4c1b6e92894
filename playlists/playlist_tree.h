// Reads: View, Window, Events (MouseDown KeyDown Drag Drop Fokus Command), Update, Menu, Menus.*, Folder.Name.Text, Folder.Working.Text
// Writes: WorkingPath, CommandTarget, CommandTargetAddress
//
// The folders of the playlist folder as a tree (C_Playlist): choosing a folder, or opening and
// closing one, lists its playlists in C_PlaylistLister. Folders dragged onto another folder of
// the tree move there through the player command Move; drags from elsewhere are not taken.
// A control type: its factory builds the object and fills the handler tables declared at the top
// of the .cpp. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "browsers/folder_tree.h"
#include "engine/class_registry.h"

namespace playlists {

class PlaylistTree : public browsers::FolderTree {
 public:
  PlaylistTree();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);
  // Engine: the folder-mode playlist folder model and its list view.
  static bool OnEngine(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  static bool OnDrop(engine::Control& control, base::event& record);
  // "timer" scrolls by a row while dragActive is set and the last drop point lies above or
  // below the tree. Nothing sets dragActive: the scroll steps the selection with Up and Down,
  // and the selection is what a running drag moves. Every command is taken.
  static bool OnCommand(engine::Control& control, base::event& record);

  // Where the last drop record pointed, inside the view or not.
  int32_t lastPointX = 0;
  int32_t lastPointY = 0;

 private:
  // Moves the dragged rows into the folder under the release point.
  void MoveDraggedRows(const base::dropevent& drop);
  // Closes each dragged row; false, stopping there, when the target lies inside one of them.
  bool CloseDraggedRows(const std::set<int32_t>& dragged, const std::string& targetAddress);
};

}  // namespace playlists
