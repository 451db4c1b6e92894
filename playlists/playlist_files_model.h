// The item model of the current playlist's entries (the song list): one item per line of the
// working file "temp.m3u", with file name, folder, playing time, size, MIME type and icon. While
// it builds the items it sums playing times and sizes into the current playlist's totals. It
// also opens a playlist file as the current playlist. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "browsers/tree_model_ops.h"
#include "engine/control_engine.h"
#include "playlists/file_measures.h"

namespace playlists {

// Seconds as minutes:seconds, minutes with at least two digits: 185 -> "03:05".
std::string MinutesSeconds(int64_t seconds);

class PlaylistFilesModel : public browsers::TreeModelBase {
 public:
  // Takes the playlist's name from Option.Playlist.Value when that file exists, names the
  // working file "temp.m3u" and loads it (an empty one is written when it holds nothing), fills.
  // The mode is kept and means nothing. Without `measure` the sound library measures the files;
  // `measure` is called on worker threads for long lists.
  PlaylistFilesModel(engine::ControlEngine& engine, char mode, DurationSource measure = nullptr);
  ~PlaylistFilesModel() override;

  // Rebuilds every item below the root from the working file's lines and publishes the totals.
  void Fill(engine::AttributeNode& node, size_t position, bool clear) override;
  // The entry's icon, whatever its open state.
  std::string ItemIcon() override { return GetAttribute("Icon"); }
  // Loads the working file again from its own file and fills.
  void Reload();
  // Makes a playlist file the current playlist, after offering to save a modified one.
  // A file that cannot be read changes nothing.
  void LoadPlaylist(const std::string& path);

  char Mode() const { return mode_; }

 private:
  // True when the user let a modified playlist go (saved it, or chose not to).
  bool OfferToSave();

  engine::ControlEngine& engine_;
  char mode_;
  DurationSource measure_;
};

}  // namespace playlists
