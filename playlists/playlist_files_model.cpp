#include "playlists/playlist_files_model.h"

#include <cstdio>
#include <map>
#include <unistd.h>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "browsers/ascii_case.h"
#include "browsers/path_utils.h"
#include "ui/wait_cursor.h"
#include "engine/texte.h"
#include "kom/zrt_kom_sound.h"
#include "playlists/current_playlist.h"

namespace playlists {
namespace {

constexpr char kWorkingFileName[] = "temp.m3u";
// Message box codes: Yes No Cancel buttons; the answers Yes and No.
constexpr int kYesNoCancel = 5;
constexpr int kAnswerYes = 5;
constexpr int kAnswerNo = 6;

// The lower-cased text after the last "."; empty without one.
std::string ExtensionOf(const std::string& text) {
  const size_t dot = text.rfind('.');
  return dot == std::string::npos ? std::string() : browsers::LowerAscii(text.substr(dot + 1));
}

// The kind of an entry by its extension: MIME subtype and icon; none for other extensions.
struct EntryKind {
  const char* extension;
  const char* mimeType;
  const char* icon;
};
constexpr EntryKind kEntryKinds[] = {
    {"cda", "audio/cdda", "BM_CDDA"},
    {"mp3", "audio/mp3", "BM_MP3"},
    {"wav", "audio/wav", "BM_WAV"},
};

// The names an entry's line gives.
struct EntryParts {
  std::string path;      // the line normalised
  std::string folder;    // "/"-separated; empty for CD tracks and bare names
  std::string file;      // the name part; for CD tracks the line as it stands
  std::string baseName;  // file without its last "." and extension
  std::string extension;  // lower case; empty without "."
};

EntryParts SplitEntry(const std::string& line) {
  EntryParts entry;
  entry.path = browsers::NormalisePath(line);
  if (ExtensionOf(entry.path) == "cda")
    entry.file = line;
  else
    browsers::SplitPath(entry.path, entry.folder, entry.file);
  const size_t dot = entry.file.rfind('.');
  entry.baseName = dot == std::string::npos ? entry.file : entry.file.substr(0, dot);
  entry.extension = ExtensionOf(entry.file);
  return entry;
}

// One line of the working file: its names and the distinct file it names.
struct Entry {
  EntryParts parts;
  size_t file = 0;  // index into the files
};

// The entries of the lines in order, and in `files` each distinct normalised path once (a line
// written with "\\" names no file here as it stands); a path the run has measured keeps its time.
std::vector<Entry> EntriesOf(const std::map<int32_t, std::string>& lines,
                             std::vector<FileMeasure>& files) {
  const auto& cache = CurrentPlaylist::State().DurationCache;
  std::vector<Entry> entries;
  entries.reserve(lines.size());
  for (const auto& line : lines) entries.push_back({SplitEntry(line.second)});
  std::unordered_map<std::string_view, size_t> known;
  for (Entry& entry : entries) {
    const auto [found, added] = known.try_emplace(entry.parts.path, files.size());
    entry.file = found->second;
    if (!added) continue;
    const auto cached = cache.find(entry.parts.path);
    files.push_back({entry.parts.path, cached == cache.end()});
    if (cached != cache.end()) files.back().ms = cached->second;
  }
  return entries;
}

// Keeps the times just measured for the rest of the run.
void RememberTimes(const std::vector<FileMeasure>& files) {
  auto& cache = CurrentPlaylist::State().DurationCache;
  for (const FileMeasure& file : files)
    if (file.timed) cache.emplace(file.path, file.ms);
}

// The row's attributes; those that wait for the file to be measured are made empty, in their
// place.
void FillItem(engine::AttributeNode& item, const std::string& address, int32_t lineNumber,
              const EntryParts& entry, const std::string& linkFile) {
  item.SetAttribute("Address", address);
  item.SetAttribute("Duration", "");
  item.SetAttribute("Size", "");
  item.SetAttribute("Text", entry.baseName);
  item.SetAttribute("File", entry.file);
  item.SetAttribute("Path", entry.folder);
  item.SetAttribute("Name", "");
  item.SetAttribute("Extension", entry.extension);
  item.SetAttribute("Value", entry.file);
  item.SetAttribute("ListIndex", std::to_string(lineNumber));
  item.SetAttribute("Typ", "File");
  for (const EntryKind& kind : kEntryKinds) {
    if (entry.extension != kind.extension) continue;
    item.SetAttribute("MimeType", kind.mimeType);
    item.SetAttribute("Icon", kind.icon);
    if (entry.extension == "cda") item.SetAttribute("Track", entry.file);
  }
  item.SetAttribute("FullPath", entry.path);
  item.SetAttribute("LinkFile", linkFile);
  item.SetAttribute("Browsable", "n");
  item.SetAttribute("Status", "Closed");
  item.SetAttribute("ShowStatus", "ShowClosed");
  item.SetAttribute("Level", browsers::LevelOf(address));
}

// The row's playing time in seconds and its size, once measured.
void SetMeasures(engine::AttributeNode& item, const EntryParts& entry, int64_t seconds,
                 uint64_t bytes) {
  item.SetAttribute("Duration", std::to_string(seconds));
  item.SetAttribute("Size", std::to_string(bytes));
  item.SetAttribute("Name", entry.file + "(" + MinutesSeconds(seconds) + ")");
}

// Every entry counts two seconds more than measured.
int64_t PlayingSeconds(int32_t ms) { return (static_cast<int64_t>(ms) + 2000) / 1000; }

void PublishTotals(int64_t seconds, uint64_t bytes) {
  PlaylistState& state = CurrentPlaylist::State();
  state.TotalMinutes = static_cast<int32_t>(seconds / 60);
  state.TotalBytes = bytes;
  state.TimeText = MinutesSeconds(seconds);
  state.SizeText = std::to_string(bytes >> 20) + " MB";
}

}  // namespace

std::string MinutesSeconds(int64_t seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

PlaylistFilesModel::PlaylistFilesModel(engine::ControlEngine& engine, char mode,
                                       DurationSource measure)
    : TreeModelBase("PlaylistFiles"),
      engine_(engine),
      mode_(mode),
      measure_(measure ? measure : &SoundDuration) {
  const std::string named =
      browsers::NormalisePath(engine_.Get("Options", "O_General", "Option.Playlist.Value"));
  if (!named.empty() && named != "." && ::access(named.c_str(), F_OK) == 0)
    CurrentPlaylist::State().Name = named;
  ShowPlaylistName(engine_);
  LineListFile& file = CurrentPlaylist::WorkingFile();
  file.SetFileName(kWorkingFileName);
  file.Load();
  if (file.Lines.empty()) file.Save();
  Fill(root_, 0, true);
}

void PlaylistFilesModel::Fill(engine::AttributeNode& node, size_t position, bool clear) {
  if (clear) ClearForFill(node);
  int64_t seconds = 0;
  uint64_t bytes = 0;
  std::vector<std::string> addresses;
  {
    ui::WaitCursor wait;
    const auto& lines = CurrentPlaylist::WorkingFile().Lines;
    std::vector<FileMeasure> files;
    const std::vector<Entry> entries = EntriesOf(lines, files);
    // The rows are built while the files are measured; their times and sizes follow.
    std::vector<engine::AttributeNode*> items;
    items.reserve(entries.size());
    addresses.reserve(entries.size());
    MeasureFiles(files, measure_, [&] {
      for (const auto& [number, text] : lines) {
        std::string address;
        engine::AttributeNode& item = MakeItem(node, items.size(), text, address);
        FillItem(item, address, number, entries[items.size()].parts, currentFolder_);
        items.push_back(&item);
        addresses.push_back(std::move(address));
      }
    });
    RememberTimes(files);
    for (size_t i = 0; i < entries.size(); ++i) {
      const FileMeasure& file = files[entries[i].file];
      const int64_t s = PlayingSeconds(file.ms);
      SetMeasures(*items[i], entries[i].parts, s, file.bytes);
      seconds += s;
      bytes += file.bytes;
    }
  }
  InsertRows(position, addresses);
  PublishTotals(seconds, bytes);
}

void PlaylistFilesModel::Reload() {
  CurrentPlaylist::WorkingFile().Load();
  Fill(root_, 0, true);
}

bool PlaylistFilesModel::OfferToSave() {
  if (!CurrentPlaylist::IsModified()) return true;
  const int answer = engine::ShowTextMessage(engine_, "DeletePlaylist", kYesNoCancel);
  if (answer == kAnswerNo) return true;
  if (answer != kAnswerYes) return false;
  // Only the path that the save itself leaves behind counts: the command's handler is called
  // without storing the value, so a command that does not save leaves the attribute empty.
  engine::Control& command = engine_.FindOrCreate("PlayerCommand", "PC_PlayerCommand");
  command.Set("SavePlaylist", "");
  command.HandleAttribute("SavePlaylist", "C_PlaylistTree");
  return !command.Get("SavePlaylist").empty();
}

void PlaylistFilesModel::LoadPlaylist(const std::string& path) {
  if (!OfferToSave()) return;
  const std::string normalised = browsers::NormalisePath(path);
  LineListFile& file = CurrentPlaylist::WorkingFile();
  if (!file.Load(normalised)) {
    // Opening a list that cannot be read must not empty the current one; the rows are built
    // again because the reload renumbers lines that removals had emptied.
    file.Load();
    Fill(root_, 0, true);
    return;
  }
  file.Save();
  CurrentPlaylist::State().Name = normalised;
  engine_.Set("Options", "O_General", "Option.Playlist.Value", normalised);
  ShowPlaylistName(engine_);
  Fill(root_, 0, true);
}

}  // namespace playlists
