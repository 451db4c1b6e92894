// A text file held in memory as numbered lines: the working copy of the current playlist and the
// ".m3u" format, which is nothing more than one entry per line, written with CR LF and read with
// either line end. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace playlists {

// True when the text holds a line end: one entry of the format cannot carry it, it would read
// back as two.
bool HoldsLineBreak(std::string_view text);

class LineListFile {
 public:
  LineListFile() = default;

  // Names the file that Load(), Save() and InsertAt() work on; nothing else changes.
  void SetFileName(const std::string& name) { FileName = name; }
  // Replaces the lines by the file's, numbered from 0; false (no lines) when it cannot be read.
  // FileName and Modified stay.
  bool Load(const std::string& name);
  bool Load() { return Load(FileName); }
  // Writes every non-empty line that holds no line break, in number order, through a temporary
  // file; clears Modified.
  // False, with file and object unchanged, when it cannot be written.
  bool SaveAs(const std::string& name);
  bool Save() { return SaveAs(FileName); }
  // Rewrites the own file with text after its first n lines (empty lines count but are dropped;
  // n < 0 or beyond the end appends), then loads it again and sets Modified. On failure the
  // lines mirror the file as it stands; a text holding a line break fails and changes nothing.
  bool InsertAt(const std::string& text, int32_t n);
  // Puts the lines into random order, saves and loads again (Modified ends false).
  void Shuffle();

  std::map<int32_t, std::string> Lines;  // line number -> text without line end
  bool Modified = false;
  std::string FileName;
  int32_t NextNumber = 0;  // lines stored by the last load; the number of the next append
};

}  // namespace playlists
