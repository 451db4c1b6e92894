// The songs of the opened playlist. A control type: its factory builds the object and fills the
// handler tables declared at the top of the .cpp. Drops from other controls are inserted at the
// drop point, own entries dragged within it move there; "s" shuffles. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "browsers/viewed_control.h"
#include "engine/class_registry.h"

namespace playlists {

class PlaylistFileLister : public browsers::ViewedControl {
 public:
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  // Engine: "new" makes the song list model and binds the view; "delete" frees it.
  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  // Visible: "true", "reload.0", or "Model." and anything (the entry count into ViewValue).
  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  // Fill: a playlist file's full path, opened as the current playlist.
  static bool OnFill(engine::Control& control, const std::string&, const std::string& path);
  // Burn: every entry selected and handed to the player command's Burn; the value is ignored.
  static bool OnBurn(engine::Control& control, const std::string&, const std::string&);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnDrop(engine::Control& control, base::event& record);
  // False while the control is disabled.
  static bool OnKeyDown(engine::Control& control, base::event& record);

  // Takes the view's Selected row over: cursor, Update reference, AtEnd, time bar, redraw.
  void UpdateSelection();
};

}  // namespace playlists
