#include "playlists/playlist_files_model.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <unistd.h>
#include <string_view>
#include <thread>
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

// Every entry counts two seconds more than measured.
int64_t PlayingSeconds(int32_t ms) { return (static_cast<int64_t>(ms) + 2000) / 1000; }

// The row's name: the file's name and its time, "song.mp3(03:05)".
std::string NameWithTime(const EntryParts& entry, int64_t seconds) {
  const std::string time = MinutesSeconds(seconds);
  std::string name;
  name.reserve(entry.file.size() + time.size() + 2);
  name.append(entry.file).append(1, '(').append(time).append(1, ')');
  return name;
}

// One line of the working file: its names and the distinct file it names.
struct Entry {
  EntryParts parts;
  size_t file = 0;  // index into the files
};

using LineMap = std::map<int32_t, std::string>;

constexpr size_t kLinesPerPart = 1024;  // below this a helper thread costs more than it saves
constexpr size_t kMostParts = 3;

// How many parts a long list's lines are worked through in at once; 1 for a short list.
size_t PartsFor(size_t lines) { return std::clamp<size_t>(lines / kLinesPerPart, 1, kMostParts); }

// Calls work(part, first, last) for `parts` even slices [first, last) of `count` lines at once:
// the first slice on the calling thread, each other on a thread of its own. Returns when all
// are done.
template <typename Work>
void InParts(size_t count, size_t parts, const Work& work) {
  auto slice = [&](size_t part) { work(part, count * part / parts, count * (part + 1) / parts); };
  std::vector<std::jthread> helpers;
  for (size_t part = 1; part < parts; ++part) helpers.emplace_back(slice, part);
  slice(0);
}

// The lines from the index `first` on.
LineMap::const_iterator LineAt(const LineMap& lines, size_t first) {
  return std::next(lines.begin(), static_cast<std::ptrdiff_t>(first));
}

// The entries of the lines in order, and in `files` each distinct normalised path once (a line
// written with "\\" names no file here as it stands); a path the run has measured keeps its time.
std::vector<Entry> EntriesOf(const LineMap& lines, std::vector<FileMeasure>& files) {
  const auto& cache = CurrentPlaylist::State().DurationCache;
  std::vector<Entry> entries(lines.size());
  InParts(lines.size(), PartsFor(lines.size()), [&](size_t, size_t first, size_t last) {
    auto line = LineAt(lines, first);
    for (size_t i = first; i < last; ++i, ++line) entries[i].parts = SplitEntry(line->second);
  });
  std::unordered_map<std::string_view, size_t> known;
  known.reserve(entries.size());
  files.reserve(entries.size());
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

// Keeps the times just measured for the rest of the run; the paths move into the cache.
void RememberTimes(std::vector<FileMeasure>& files) {
  auto& cache = CurrentPlaylist::State().DurationCache;
  cache.reserve(cache.size() + files.size());
  for (FileMeasure& file : files)
    if (file.timed) cache.emplace(std::move(file.path), file.ms);
}

// Sets a row's attributes in order. A fresh item (no attributes yet) takes them by appending,
// since it has no key to look for; an item filled before has each one looked up and replaced.
class RowWriter {
 public:
  static constexpr size_t kAttributes = 20;  // the most a row has: a CD track's

  explicit RowWriter(engine::AttributeNode& item) : item_(item), fresh_(item.Children().empty()) {
    if (fresh_) item_.ReserveChildren(kAttributes);
  }
  void Set(std::string_view key, std::string value) {
    if (fresh_)
      item_.AppendAttribute(key, std::move(value));
    else
      item_.SetAttribute(std::string(key), value);
  }

 private:
  engine::AttributeNode& item_;
  bool fresh_;
};

// The row's attributes. Without the measured file the playing time, size and name are left
// empty in their places, for SetMeasures. The entry's path, folder and base name move into the
// row; its file name stays, for SetMeasures.
void FillItem(engine::AttributeNode& item, const std::string& address, int32_t lineNumber,
              EntryParts& entry, const std::string& linkFile, const FileMeasure* measured) {
  const int64_t seconds = measured ? PlayingSeconds(measured->ms) : 0;
  RowWriter row(item);
  row.Set("Address", address);
  row.Set("Duration", measured ? std::to_string(seconds) : std::string());
  row.Set("Size", measured ? std::to_string(measured->bytes) : std::string());
  row.Set("Text", std::move(entry.baseName));
  row.Set("File", entry.file);
  row.Set("Path", std::move(entry.folder));
  row.Set("Name", measured ? NameWithTime(entry, seconds) : std::string());
  row.Set("Extension", entry.extension);
  row.Set("Value", entry.file);
  row.Set("ListIndex", std::to_string(lineNumber));
  row.Set("Typ", "File");
  for (const EntryKind& kind : kEntryKinds) {
    if (entry.extension != kind.extension) continue;
    row.Set("MimeType", kind.mimeType);
    row.Set("Icon", kind.icon);
    if (entry.extension == "cda") row.Set("Track", entry.file);
  }
  row.Set("FullPath", std::move(entry.path));
  row.Set("LinkFile", linkFile);
  row.Set("Browsable", "n");
  row.Set("Status", "Closed");
  row.Set("ShowStatus", "ShowClosed");
  row.Set("Level", browsers::LevelOf(address));
}

// The playing time, size and name of a row built before its file was measured.
void SetMeasures(engine::AttributeNode& item, const EntryParts& entry, const FileMeasure& file) {
  const int64_t seconds = PlayingSeconds(file.ms);
  item.SetAttribute("Duration", std::to_string(seconds));
  item.SetAttribute("Size", std::to_string(file.bytes));
  item.SetAttribute("Name", NameWithTime(entry, seconds));
}

// Rows built apart from the tree, appended to it in order afterwards.
struct DetachedRows {
  std::vector<std::unique_ptr<engine::AttributeNode>> items;
  std::vector<std::string> addresses;
  std::vector<std::pair<size_t, const Entry*>> waiting;  // items whose file was not measured yet
};

// What every row of one fill shares.
struct RowContext {
  const std::string& prefix;    // of the addresses
  const std::string& linkFile;  // the current folder
  const std::vector<FileMeasure>& files;
  const MeasuredYet& measured;
};

// Builds `count` rows apart from the tree: the lines from `line` on, the entries from `entry` on,
// numbered from `ordinal`. Any thread; the entries' names move into the rows.
void BuildDetached(LineMap::const_iterator line, size_t count, size_t ordinal, Entry* entry,
                   const RowContext& context, DetachedRows& rows) {
  rows.items.reserve(count);
  rows.addresses.reserve(count);
  for (size_t i = 0; i < count; ++i, ++line, ++entry) {
    std::string address;
    rows.items.push_back(browsers::TreeModelBase::MakeDetachedItem(context.prefix, ordinal + i,
                                                                   line->second, address));
    const bool known = context.measured(entry->file);
    FillItem(*rows.items.back(), address, line->first, entry->parts, context.linkFile,
             known ? &context.files[entry->file] : nullptr);
    if (!known) rows.waiting.emplace_back(i, entry);
    rows.addresses.push_back(std::move(address));
  }
}

// The rows of every line, built in parts at once (InParts).
std::vector<DetachedRows> BuildInParts(const LineMap& lines, std::vector<Entry>& entries,
                                       size_t parts, const RowContext& context) {
  std::vector<DetachedRows> built(parts);
  InParts(entries.size(), parts, [&](size_t part, size_t first, size_t last) {
    BuildDetached(LineAt(lines, first), last - first, first, entries.data() + first, context,
                  built[part]);
  });
  return built;
}

// Deletes the node's items, a long list's in parts at once (InParts).
void DeleteItems(engine::AttributeNode& node) {
  std::vector<std::unique_ptr<engine::AttributeNode>> items = node.ReleaseChildren();
  InParts(items.size(), PartsFor(items.size()), [&items](size_t, size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) items[i].reset();
  });
}

void PublishTotals(int64_t seconds, uint64_t bytes) {
  PlaylistState& state = CurrentPlaylist::State();
  state.TotalMinutes = static_cast<int32_t>(seconds / 60);
  state.TotalBytes = bytes;
  state.TimeText = MinutesSeconds(seconds);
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

PlaylistFilesModel::~PlaylistFilesModel() { DeleteItems(root_); }

void PlaylistFilesModel::Fill(engine::AttributeNode& node, size_t position, bool clear) {
  if (clear) {
    DeleteItems(node);
    ClearForFill(node);
  }
  int64_t seconds = 0;
  uint64_t bytes = 0;
  std::vector<std::string> addresses;
  {
    ui::WaitCursor wait;
    const auto& lines = CurrentPlaylist::WorkingFile().Lines;
    std::vector<FileMeasure> files;
    std::vector<Entry> entries = EntriesOf(lines, files);
    node.ReserveChildren(node.Children().size() + entries.size());
    // The rows are built while the files are measured: a row whose file is not measured yet
    // gets its time, size and name afterwards.
    std::vector<std::pair<engine::AttributeNode*, const Entry*>> waiting;
    addresses.reserve(entries.size());
    MeasureFiles(files, measure_, [&](const MeasuredYet& measured) {
      const size_t parts = PartsFor(entries.size());
      if (node.Children().empty() && parts > 1) {
        // A node with no items yet gets its rows built in parts at once, then joined in order.
        const std::string prefix = ChildPrefix(node);
        const RowContext context{prefix, currentFolder_, files, measured};
        for (DetachedRows& rows : BuildInParts(lines, entries, parts, context)) {
          for (const auto& [index, entry] : rows.waiting)
            waiting.emplace_back(rows.items[index].get(), entry);
          for (auto& item : rows.items) node.AdoptChild(std::move(item));
          for (auto& address : rows.addresses) addresses.push_back(std::move(address));
        }
        return;
      }
      Entry* entry = entries.data();
      for (const auto& [number, text] : lines) {
        std::string address;
        engine::AttributeNode& item = MakeItem(node, addresses.size(), text, address);
        const bool known = measured(entry->file);
        FillItem(item, address, number, entry->parts, currentFolder_,
                 known ? &files[entry->file] : nullptr);
        if (!known) waiting.emplace_back(&item, entry);
        addresses.push_back(std::move(address));
        ++entry;
      }
    });
    for (const auto& [item, entry] : waiting) SetMeasures(*item, entry->parts, files[entry->file]);
    RememberTimes(files);
    for (const Entry& entry : entries) {
      seconds += PlayingSeconds(files[entry.file].ms);
      bytes += files[entry.file].bytes;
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
