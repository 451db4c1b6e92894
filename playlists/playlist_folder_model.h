// The item model of the playlist folder, the folder below the program folder where the user
// keeps playlist files: in folder mode its sub-folders as an expandable tree (for C_Playlist), in
// files mode the ".m3u" files of one folder (for the playlist lister). Construction finds the
// playlist folder and its working folder, makes them when missing, and publishes the working
// folder as WorkingPath of C_Playlist. In folder mode the playlist folder itself is the first
// row (Typ kTopRowTyp), so the playlists kept right in it can be listed. Navigation is the
// folder models' own. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "browsers/folder_navigation.h"
#include "engine/control_engine.h"

namespace playlists {

// The Typ of the playlist folder's own row in folder mode.
inline constexpr char kTopRowTyp[] = "PlaylistFolder";

// The folder the playlist folder is made in (the user's music folder), and the fixed folder
// that serves when a folder cannot be made.
struct PlaylistPlaces {
  std::string musicFolder;
  std::string fallbackFolder;
  static PlaylistPlaces OfThisProgram();  // from platform::Places
};

class PlaylistFolderModel : public browsers::FolderModel {
 public:
  // `folderMode` true: folders as a tree, starting in the playlist folder; false: playlist
  // files, starting in the working folder. Reads the folder names of C_Playlist and writes its
  // WorkingPath through `engine`.
  explicit PlaylistFolderModel(bool folderMode,
                               engine::ControlEngine& engine = engine::TheEngine(),
                               const PlaylistPlaces& places = PlaylistPlaces::OfThisProgram());

  // Items below `node` (the root, or a folder row being opened) from the listing.
  void Fill(engine::AttributeNode& node, size_t position, bool clear) override;

  // The folders the construction settled on.
  const std::string& PlaylistFolder() const { return playlistFolder_; }
  const std::string& WorkingFolder() const { return workingFolder_; }

 private:
  bool Takes(const browsers::DirectoryEntry& entry) const;
  void AddTopRow(engine::AttributeNode& node, size_t ordinal, std::vector<std::string>& addresses);

  std::string playlistFolder_;
  std::string workingFolder_;
};

}  // namespace playlists
