// AddToList: the items of a list or tree (dragged, or chosen when Insert was pressed) join the
// current playlist at the point where the last drop on the playlist landed, or at its top while
// nothing was dropped on it.
#include <string>
#include <vector>

#include "browsers/disk_space.h"
#include "browsers/path_utils.h"
#include "ui/wait_cursor.h"
#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "playlists/current_playlist.h"

namespace commands {
namespace {

constexpr char kFileLister[] = "C_PlaylistFileLister";

// An archive folder stands for every MP3 and WAV file below it, sub-folders included.
std::vector<std::string> MusicFilesBelow(const std::vector<std::string>& folders) {
  std::vector<std::string> files;
  uint64_t notSummed = browsers::kSizesNotWanted;
  for (const std::string& folder : folders)
    browsers::CollectFiles(browsers::NormalisePath(folder), 0, "(mp3)|(wav)", files, notSummed);
  return files;
}

// The playlist line of the i-th item: a CD track as its track reference, with the disc's title
// in front when it is known; anything else as the item itself.
std::string EntryOf(engine::Control& command, const std::string& source, size_t i,
                    const std::string& item) {
  const std::string index = std::to_string(i);
  if (command.QueryByName(source, "DragDrop", "MimeType." + index) != "audio/cdda") return item;
  const std::string track = command.QueryByName(source, "DragDrop", "Track." + index);
  const std::string title = command.QueryByName(source, "DragDrop", "CDDBName." + index);
  return title.empty() ? track : "(" + title + ")" + track;
}

// Where the first item goes: after the first InsertAt entries, which only a drop on the
// playlist writes; empty counts as 0 (the top).
int32_t InsertPosition(engine::ControlEngine& engine) {
  return engine::ParseLeadingInt(engine.Get("PlaylistFileLister", kFileLister, "InsertAt"));
}

// An item the playlist refuses takes no place, so the next one follows the last one added.
void InsertEntries(PlayerCommand& self, const std::vector<std::string>& items, int32_t first) {
  int32_t at = first;
  for (size_t i = 0; i < items.size(); ++i)
    if (playlists::CurrentPlaylist::InsertAt(EntryOf(self, self.sourceName, i, items[i]), at,
                                            *self.engine))
      ++at;
}

}  // namespace

bool PlayerCommand::OnAddToList(engine::Control& control, const std::string&,
                                const std::string& value) {
  auto& self = static_cast<PlayerCommand&>(control);
  std::vector<std::string> items = self.GetDragItems(value, "AddToList");
  {
    ui::WaitCursor wait;
    if (self.sourceName == "C_Archiv") items = MusicFilesBelow(items);
    if (items.empty()) return true;
    InsertEntries(self, items, InsertPosition(*self.engine));
  }
  self.engine->Set("PlaylistFileLister", "C_PlaylistFileLister", "Visible", "reload.0");
  return true;
}

}  // namespace commands
