// The one playlist the user is editing, program-wide. Its entries live in the working file
// "temp.m3u": every edit rewrites that file at once, so it is the current playlist across runs.
// The playlist file whose name it bears is written only by SaveAs. The modified flag (the
// working file's) tells whether the entries changed since that file was loaded or saved.
// Main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <string>

#include "engine/control_engine.h"
#include "playlists/line_list_file.h"

namespace playlists {

// The globals of the current playlist, all in one place.
struct PlaylistState {
  std::string SizeText;  // total size for display ("12 MB"), written by the files model
  // Total time on an audio CD for display ("03:09"): every song with the 2-second gap that
  // precedes each track; written by the files model, as the next two.
  std::string TimeText;
  std::string MusicTimeText;  // the songs' own total, without the gaps
  LineListFile WorkingFile;  // the entries; the files model names it "temp.m3u"
  std::string Name;  // normalised path of the playlist file it bears; empty for none
  std::unordered_map<std::string, int32_t> DurationCache;  // normalised path -> ms, as measured
  int32_t TotalMinutes = 0;  // whole minutes on an audio CD, gaps counted
  uint64_t TotalBytes = 0;  // summed sizes; 64-bit, so a large list never looks small
};

class CurrentPlaylist {
 public:
  static PlaylistState& State();
  static LineListFile& WorkingFile() { return State().WorkingFile; }
  static std::string Name() { return State().Name; }
  static bool IsModified() { return State().WorkingFile.Modified; }
  static uint64_t TotalBytes() { return State().TotalBytes; }

  // Every path that adds songs comes through these two. A name holding a line break cannot be
  // stored in the list: it is refused with the message "NameNotListed" of T_Texte, and nothing
  // changes.
  // Puts the entry after the first `position` lines of the working file; sets the modified
  // flag whatever the insertion gave, and gives its result.
  static bool InsertAt(const std::string& text, int32_t position,
                       engine::ControlEngine& engine = engine::TheEngine());
  // Adds the entry at the end under the next number and saves; modified.
  static bool Append(const std::string& text, engine::ControlEngine& engine = engine::TheEngine());
  // Empties the line of that number (leading decimal number of the text; a text without one
  // does nothing) and saves; other lines keep their numbers until the next load. Modified.
  static void Remove(const std::string& numberText);
  // Empties the working file; the playlist bears no name ("." in the option); not modified.
  static void Clear(engine::ControlEngine& engine = engine::TheEngine());
  // Writes the entries to the playlist file and makes it the playlist's name and the option's
  // value; not modified. False, changing nothing, when the file cannot be written.
  static bool SaveAs(const std::string& path, engine::ControlEngine& engine = engine::TheEngine());
  // Takes line `from` out and puts it at position to - 1 of the shortened list (or last).
  static void Move(int32_t from, int32_t to);
  // Random order, written at once; the modified flag stays as it was.
  static void Shuffle();
};

// Shows the base name of the playlist's name on the live label BM_Playlist (a blank for none);
// creates no label.
void ShowPlaylistName(engine::ControlEngine& engine = engine::TheEngine());

}  // namespace playlists
