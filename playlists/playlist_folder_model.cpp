#include "playlists/playlist_folder_model.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "browsers/ascii_case.h"
#include "browsers/path_utils.h"
#include "engine/texte.h"
#include "platform/files/folders.h"
#include "platform/places/places.h"

namespace playlists {
namespace {

const char kPlaylistTree[] = "PlaylistTree";
const char kPlaylist[] = "C_Playlist";

bool FolderExists(const std::string& path) {
  struct stat status {};
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder, made one level deep when missing; when it still does not exist, the fallback
// folder (made when missing) serves in its place.
// The user is told which folder could not be made, and why.
std::string FolderOrFallback(engine::ControlEngine& engine, const std::string& path,
                             const std::string& fallback) {
  if (FolderExists(path)) return path;
  const int error = platform::MakeFolder(path, 0755);
  if (error == 0) return path;
  std::fprintf(stderr, "playlist folder %s cannot be made; using %s\n", path.c_str(),
               fallback.c_str());
  engine::ShowTextMessage(engine, "NewFolderError", engine::box::kOk, path,
                          platform::ReasonText(error));
  platform::MakeFolder(fallback, 0755);
  return fallback;
}

}  // namespace

PlaylistPlaces PlaylistPlaces::OfThisProgram() {
  const platform::Places& places = platform::Places::Get();
  platform::MakeFolders(places.MusicFolder(), 0755);  // a fresh account may have none yet
  return {places.MusicFolder(), places.FallbackFolder()};
}

PlaylistFolderModel::PlaylistFolderModel(bool folderMode, engine::ControlEngine& engine,
                                         const PlaylistPlaces& places)
    : FolderModel("Playlist", folderMode, {"BM_PLUS_PLAYLIST", "BM_MINUS_PLAYLIST"}) {
  const std::string name = engine.Get(kPlaylistTree, kPlaylist, "Folder.Name.Text");
  const std::string working = engine.Get(kPlaylistTree, kPlaylist, "Folder.Working.Text");
  const std::string music =
      browsers::NormalisePath(places.musicFolder.empty() ? "." : places.musicFolder);
  const std::string fallback = browsers::NormalisePath(places.fallbackFolder);
  playlistFolder_ = FolderOrFallback(engine, browsers::NormalisePath(music + "/" + name), fallback);
  workingFolder_ =
      FolderOrFallback(engine, browsers::NormalisePath(playlistFolder_ + "/" + working), fallback);
  engine.Set(kPlaylistTree, kPlaylist, "WorkingPath", workingFolder_);
  currentFolder_ = folderMode_ ? playlistFolder_ : workingFolder_;
  listing_.ListFolder(currentFolder_);
  Fill(root_, 0, true);
}

bool PlaylistFolderModel::Takes(const browsers::DirectoryEntry& entry) const {
  if (folderMode_) return entry.Kind != browsers::kKindFile;
  return entry.Kind == browsers::kKindFile && browsers::LowerAscii(entry.Extension) == "m3u";
}

// The playlist folder's own row, first in the tree: a playlist saved there is listed when it is
// chosen. It cannot be opened (its folders follow it anyway), and it is neither a File nor a
// Folder, so no rename is offered for it.
void PlaylistFolderModel::AddTopRow(engine::AttributeNode& node, size_t ordinal,
                                    std::vector<std::string>& addresses) {
  std::string folder, name;
  browsers::SplitPath(playlistFolder_, folder, name);
  std::string address;
  engine::AttributeNode& item = MakeItem(node, ordinal, name, address);
  item.SetAttribute("Address", address);
  item.SetAttribute("Extension", "<dir>");
  item.SetAttribute("Name", name.empty() ? playlistFolder_ : name);
  item.SetAttribute("Value", playlistFolder_);
  item.SetAttribute("Typ", kTopRowTyp);
  item.SetAttribute("MimeType", "filesystem/folder");
  item.SetAttribute("Icon", "BM_FOLDER_PLAYLIST");
  item.SetAttribute("IconOpen", "BM_FOLDER_OPEN_PLAYLIST");
  item.SetAttribute("FullPath", playlistFolder_);
  item.SetAttribute("Browsable", "y");
  // An empty box: the tree keeps its expander column, and the row has nothing to open.
  item.SetAttribute("TreeNodeIcon", "BM_NOBOX_PLAYLIST");
  item.SetAttribute("Status", "Closed");
  item.SetAttribute("ShowStatus", "ShowClosed");
  item.SetAttribute("Level", browsers::LevelOf(address));
  addresses.push_back(address);
}

void PlaylistFolderModel::Fill(engine::AttributeNode& node, size_t position, bool clear) {
  if (clear) ClearForFill(node);
  std::vector<std::string> addresses;
  size_t ordinal = 0;
  if (folderMode_ && &node == &root_ && currentFolder_ == playlistFolder_)
    AddTopRow(node, ordinal++, addresses);
  for (const browsers::DirectoryEntry& entry : listing_.Entries) {
    if (!Takes(entry)) continue;
    const bool isFile = entry.Kind == browsers::kKindFile;
    const std::string extension = browsers::LowerAscii(entry.Extension);
    std::string address;
    engine::AttributeNode& item = MakeItem(node, ordinal++, entry.Name, address);
    item.SetAttribute("Address", address);
    item.SetAttribute("Extension", extension);
    item.SetAttribute("Name", entry.Text);
    item.SetAttribute("Value", entry.FullPath);
    addresses.push_back(address);
    item.SetAttribute("Typ", "File");
    if (isFile) {
      item.SetAttribute("Icon", "BM_MUSIC_PLAYLIST");
      if (extension == "m3u") item.SetAttribute("MimeType", "text/m3u");
    } else {
      item.SetAttribute("MimeType", "filesystem/folder");
      item.SetAttribute("Icon", "BM_FOLDER_PLAYLIST");
      item.SetAttribute("IconOpen", "BM_FOLDER_OPEN_PLAYLIST");
      item.SetAttribute("Open", "y");
      item.SetAttribute("Typ", "Folder");
    }
    FinishEntryItem(item, entry, address);
  }
  InsertRows(position, std::move(addresses));
}

}  // namespace playlists
