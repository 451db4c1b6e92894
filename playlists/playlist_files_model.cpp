#include "playlists/playlist_files_model.h"

#include <climits>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "browsers/ascii_case.h"
#include "browsers/path_utils.h"
#include "platform/files/file_names.h"
#include "ui/wait_cursor.h"
#include "engine/texte.h"
#include "playlists/current_playlist.h"
#include "playlists/line_workers.h"

namespace playlists {
namespace {

constexpr char kWorkingFileName[] = "temp.m3u";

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

// No path is longer than this, so a longer line names no file: a non-playlist opened as one,
// or one with a single line of megabytes. The line stays in the list as it is; its row shows
// only its start and hands no path on.
constexpr size_t kLongestPath = PATH_MAX - 1;
constexpr size_t kShownBytes = platform::kNameMax;  // of a line that names no file

// The names an entry's line gives.
struct EntryParts {
  std::string path;      // the path the line names; empty when it names none
  std::string folder;    // "/"-separated; empty for CD tracks and bare names
  std::string file;      // the name part; for CD tracks the line as it stands
  std::string baseName;  // file without its last "." and extension
  std::string extension;  // lower case; empty without "."
  bool namesFile = true;  // false for a line longer than any path
};

EntryParts SplitEntry(const std::string& line) {
  EntryParts entry;
  if (line.size() > kLongestPath) {
    entry.namesFile = false;
    entry.file = entry.baseName = platform::FittedName(line, kShownBytes) + "...";
    return entry;
  }
  entry.path = browsers::StoredListPath(line);
  if (ExtensionOf(entry.path) == "cda")
    entry.file = line;
  else
    browsers::SplitPath(entry.path, entry.folder, entry.file);
  const size_t dot = entry.file.rfind('.');
  entry.baseName = dot == std::string::npos ? entry.file : entry.file.substr(0, dot);
  entry.extension = ExtensionOf(entry.file);
  return entry;
}

// A song's own length in whole seconds, as a row shows it.
int64_t PlayingSeconds(int32_t ms) { return static_cast<int64_t>(ms) / 1000; }

// The silence before each track of an audio CD: the capacity counts it, a row does not.
constexpr int64_t kCdTrackGapSeconds = 2;

// The row's name: the file's name and its time, "song.mp3(03:05)".
std::string NameWithTime(const EntryParts& entry, int64_t seconds) {
  if (!entry.namesFile) return entry.file;  // no song, so no time
  const std::string time = MinutesSeconds(seconds);
  std::string name;
  name.reserve(entry.file.size() + time.size() + 2);
  name.append(entry.file).append(1, '(').append(time).append(1, ')');
  return name;
}

// One line of the working file: its names, and the measures of the file it names.
struct Entry {
  EntryParts parts;
  size_t hash = 0;   // of parts.path
  size_t owner = 0;  // the first entry naming the same file: its measure serves every such line
  FileMeasure file;  // the owner's
  std::atomic<bool> measured{false};  // the owner's file may be read
  bool waiting = false;  // the row was built before its file was measured
};

using LineMap = std::map<int32_t, std::string>;
using Line = LineMap::value_type;

constexpr size_t kSlice = 64;  // lines a thread takes at a time

// The entries of the lines in order; the lines are split on a few threads at once.
std::vector<Entry> SplitAll(const std::vector<const Line*>& lines, size_t threads) {
  std::vector<Entry> entries(lines.size());
  InSlices(lines.size(), kSlice, threads, [&](size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) {
      entries[i].parts = SplitEntry(lines[i]->second);
      entries[i].hash = std::hash<std::string_view>{}(entries[i].parts.path);
    }
  });
  return entries;
}

// Gives every entry the first entry that names the same normalised path (a line written with
// "\\" names no file here as it stands): one pass over a flat table of the paths' hashes.
void FindOwners(std::vector<Entry>& entries) {
  size_t size = 16;
  while (size < entries.size() * 2) size *= 2;
  constexpr size_t kFree = SIZE_MAX;
  std::vector<size_t> slots(size, kFree);
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& entry = entries[i];
    entry.owner = i;
    if (!entry.parts.namesFile) continue;
    for (size_t slot = entry.hash & (size - 1);; slot = (slot + 1) & (size - 1)) {
      if (slots[slot] == kFree) {
        slots[slot] = entry.owner = i;
        break;
      }
      const Entry& other = entries[slots[slot]];
      if (other.hash == entry.hash && other.parts.path == entry.parts.path) {
        entry.owner = slots[slot];
        break;
      }
    }
  }
}

// Measures the owner's file unless the run has measured it before, then lets it be read.
void MeasureOwner(Entry& owner, DurationSource measure) {
  if (!owner.parts.namesFile) {  // nothing to measure: no time, no size
    owner.measured.store(true, std::memory_order_release);
    return;
  }
  const auto& cache = CurrentPlaylist::State().DurationCache;
  const auto cached = cache.find(owner.parts.path);
  owner.file.timed = cached == cache.end();
  if (!owner.file.timed) owner.file.ms = cached->second;
  MeasureFile(owner.parts.path, owner.file, measure);
  owner.measured.store(true, std::memory_order_release);
}

// Keeps the times just measured for the rest of the run; the owners' paths move into the cache.
void RememberTimes(std::vector<Entry>& entries) {
  auto& cache = CurrentPlaylist::State().DurationCache;
  cache.reserve(cache.size() + entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& entry = entries[i];
    if (entry.owner == i && entry.file.timed) cache.emplace(std::move(entry.parts.path), entry.file.ms);
  }
}

constexpr size_t kRowAttributes = 20;  // the most a row has: a CD track's

// The attributes of a fresh row. Without the measured file the playing time, size and name are
// left empty in their places, for SetMeasures. The entry's folder and base name move into the row;
// its path stays for the cache, its file name for SetMeasures.
void FillItem(engine::AttributeNode& item, const std::string& address, int32_t lineNumber,
              EntryParts& entry, const std::string& linkFile, const FileMeasure* measured) {
  const int64_t seconds = measured ? PlayingSeconds(measured->ms) : 0;
  // The item is fresh: its attributes are appended without looking for their keys.
  item.ReserveChildren(kRowAttributes);
  auto row = [&item](std::string_view key, std::string value) {
    item.AppendAttribute(key, std::move(value));
  };
  row("Address", address);
  row("Duration", measured ? std::to_string(seconds) : std::string());
  row("Size", measured ? std::to_string(measured->bytes) : std::string());
  row("Text", std::move(entry.baseName));
  row("File", entry.file);
  row("Path", std::move(entry.folder));
  row("Name", measured ? NameWithTime(entry, seconds) : std::string());
  row("Extension", entry.extension);
  row("Value", entry.file);
  row("ListIndex", std::to_string(lineNumber));
  row("Typ", "File");
  for (const EntryKind& kind : kEntryKinds) {
    if (entry.extension != kind.extension) continue;
    row("MimeType", kind.mimeType);
    row("Icon", kind.icon);
    if (entry.extension == "cda") row("Track", entry.file);
  }
  row("FullPath", entry.path);
  row("LinkFile", linkFile);
  row("Browsable", "n");
  row("Status", "Closed");
  row("ShowStatus", "ShowClosed");
  row("Level", browsers::LevelOf(address));
}

// The playing time, size and name of a row built before its file was measured.
void SetMeasures(engine::AttributeNode& item, const EntryParts& entry, const FileMeasure& file) {
  const int64_t seconds = PlayingSeconds(file.ms);
  item.SetAttribute("Duration", std::to_string(seconds));
  item.SetAttribute("Size", std::to_string(file.bytes));
  item.SetAttribute("Name", NameWithTime(entry, seconds));
}

// Every line's row, built apart from the tree in line order.
struct Rows {
  std::vector<std::unique_ptr<engine::AttributeNode>> items;
  std::vector<std::string> addresses;
};

// What every row of one fill shares.
struct RowContext {
  const std::vector<const Line*>& lines;
  const std::string& prefix;    // of the addresses
  size_t firstOrdinal;          // of the first row
  const std::string& linkFile;  // the current folder
  DurationSource measure;
};

// Measures the files of the lines [first, last) that they name first, then builds their rows;
// a row whose file is not measured yet (a CD track, or one another thread is measuring) waits.
// Any thread.
void BuildSlice(size_t first, size_t last, std::vector<Entry>& entries, const RowContext& context,
                Rows& rows) {
  for (size_t i = first; i < last; ++i) {
    Entry& entry = entries[i];
    Entry& owner = entries[entry.owner];
    if (entry.owner == i && !IsCdTrack(entry.parts.path)) MeasureOwner(entry, context.measure);
    const bool known = owner.measured.load(std::memory_order_acquire);
    entry.waiting = !known;
    std::string& address = rows.addresses[i];
    rows.items[i] = browsers::TreeModelBase::MakeDetachedItem(
        context.prefix, context.firstOrdinal + i,
        entry.parts.namesFile ? context.lines[i]->second : entry.parts.file, address);
    FillItem(*rows.items[i], address, context.lines[i]->first, entry.parts, context.linkFile,
             known ? &owner.file : nullptr);
  }
}

// Every line's row, the files measured on the way: a long list on a few threads at once.
// CD tracks are measured on this thread afterwards, and the rows that waited for a time get it.
Rows BuildRows(std::vector<Entry>& entries, size_t threads, const RowContext& context) {
  Rows rows;
  rows.items.resize(entries.size());
  rows.addresses.resize(entries.size());
  InSlices(entries.size(), kSlice, threads, [&](size_t first, size_t last) {
    BuildSlice(first, last, entries, context, rows);
  });
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& owner = entries[entries[i].owner];
    if (!entries[i].waiting) continue;
    if (!owner.measured.load(std::memory_order_relaxed)) MeasureOwner(owner, context.measure);
    SetMeasures(*rows.items[i], entries[i].parts, owner.file);
  }
  return rows;
}

// Deletes the node's items, a long list's on a few threads at once.
void DeleteItems(engine::AttributeNode& node) {
  std::vector<std::unique_ptr<engine::AttributeNode>> items = node.ReleaseChildren();
  InSlices(items.size(), kSlice * 4, ThreadsFor(items.size()), [&items](size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) items[i].reset();
  });
}

void PublishTotals(int64_t seconds, size_t tracks, uint64_t bytes) {
  PlaylistState& state = CurrentPlaylist::State();
  const int64_t onCd = seconds + kCdTrackGapSeconds * static_cast<int64_t>(tracks);
  state.TotalMinutes = static_cast<int32_t>(onCd / 60);
  state.TotalBytes = bytes;
  state.TimeText = MinutesSeconds(onCd);
  state.MusicTimeText = MinutesSeconds(seconds);
  state.SizeText = std::to_string(bytes >> 20) + " MB";
}

}  // namespace

std::string MinutesSeconds(int64_t seconds) {
  // Every row's name holds one: formatted by hand, since snprintf costs more than the rest of it.
  char text[48];
  if (seconds < 0) {
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
  }
  const int64_t minutes = seconds / 60, rest = seconds % 60;
  char* end = text;
  if (minutes < 10) *end++ = '0';
  end = std::to_chars(end, text + sizeof text, minutes).ptr;
  *end++ = ':';
  *end++ = static_cast<char>('0' + rest / 10);
  *end++ = static_cast<char>('0' + rest % 10);
  return std::string(text, end);
}

PlaylistFilesModel::PlaylistFilesModel(engine::ControlEngine& engine, char mode,
                                       DurationSource measure)
    : TreeModelBase("PlaylistFiles"),
      engine_(engine),
      mode_(mode),
      measure_(measure) {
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

PlaylistFilesModel::~PlaylistFilesModel() { DeleteItems(root_); }

void PlaylistFilesModel::Fill(engine::AttributeNode& node, size_t position, bool clear) {
  if (clear) {
    DeleteItems(node);
    ClearForFill(node);
  }
  int64_t seconds = 0;
  uint64_t bytes = 0;
  size_t tracks = 0;
  Rows rows;
  {
    ui::WaitCursor wait;
    std::vector<const Line*> lines;
    lines.reserve(CurrentPlaylist::WorkingFile().Lines.size());
    for (const Line& line : CurrentPlaylist::WorkingFile().Lines) lines.push_back(&line);
    const size_t threads = ThreadsFor(lines.size());
    std::vector<Entry> entries = SplitAll(lines, threads);
    FindOwners(entries);
    const std::string prefix = ChildPrefix(node);
    // New rows follow any the node has, under ordinals of their own.
    const RowContext context{lines, prefix, node.Children().size(), currentFolder_, measure_};
    rows = BuildRows(entries, threads, context);
    node.ReserveChildren(node.Children().size() + rows.items.size());
    for (auto& item : rows.items) node.AdoptChild(std::move(item));
    for (const Entry& entry : entries) {
      seconds += PlayingSeconds(entries[entry.owner].file.ms);
      bytes += entries[entry.owner].file.bytes;
      tracks += entry.parts.namesFile ? 1 : 0;  // only a song becomes a track on a CD
    }
    RememberTimes(entries);
  }
  InsertRows(position, std::move(rows.addresses));
  PublishTotals(seconds, tracks, bytes);
}

void PlaylistFilesModel::Reload() {
  CurrentPlaylist::WorkingFile().Load();
  Fill(root_, 0, true);
}

bool PlaylistFilesModel::OfferToSave() {
  if (!CurrentPlaylist::IsModified()) return true;
  const int answer = engine::ShowTextMessage(engine_, "DeletePlaylist", engine::box::kYesNoCancel);
  if (answer == engine::box::kAnswerNo) return true;
  if (answer != engine::box::kAnswerYes) return false;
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
