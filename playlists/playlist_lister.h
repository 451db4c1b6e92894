// The playlists of the folder chosen in the playlist tree. A control type: its factory builds the
// object and fills the handler tables declared at the top of the .cpp. A double click opens the
// playlist as the current one; it shares the listing area with the archive and explorer listers.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "browsers/viewed_control.h"
#include "engine/class_registry.h"

namespace playlists {

class PlaylistLister : public browsers::ViewedControl {
 public:
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  // Engine: "new" makes the files-mode playlist folder model and binds the view.
  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  // Visible: "true", "reload.0", "enable".
  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  // Fill: a folder's full path; lists its playlists and shows this lister in the listing area.
  static bool OnFill(engine::Control& control, const std::string&, const std::string& folder);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnDrop(engine::Control& control, base::event& record);
  // False while the control is disabled.
  static bool OnKeyDown(engine::Control& control, base::event& record);

  // Opens the playlist of the view's last double click, else takes the chosen row over.
  void OpenSelected();
};

}  // namespace playlists
