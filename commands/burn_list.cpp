// The data-CD burn list: the staging folder emptied, a target in it worked out for every file
// to be burned, and the pairs of source and target written into "burnfertig.tmp" in the state
// folder, where the worker copies them from. The list appears whole (temporary file, rename).
#include <unistd.h>

#include <set>
#include <sys/stat.h>

#include "browsers/disk_space.h"
#include "browsers/path_utils.h"
#include "commands/player_command.h"
#include "jobs/burn_list.h"
#include "platform/files/file_names.h"
#include "platform/places/places.h"
#include "platform/files/text_file.h"
#include "platform/cd/volumes.h"
#include "playlists/current_playlist.h"

namespace commands {

namespace {

constexpr uint64_t kStagingMegabytes = 650;
constexpr unsigned kMaxNamePart = 60;
constexpr const char* kMusicPattern = "(mp3)|(wav)";

bool Writable(const std::string& folder) { return ::access(folder.c_str(), R_OK | W_OK | X_OK) == 0; }

// Room for a full CD where the staging folder lies (its nearest existing folder).
bool RoomForStaging(const std::string& staging) {
  std::string folder = staging;
  std::optional<uint64_t> free;
  while (!folder.empty() && !(free = platform::FreeSpaceBytes(folder))) {
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos || slash == 0 ? "" : folder.substr(0, slash);
  }
  return free && *free >= kStagingMegabytes * 1024 * 1024;
}

uint64_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

}  // namespace

std::string BurnTargetName(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  const std::string base = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot + 1);
  return platform::FittedName(base, kMaxNamePart) + "." + extension;
}

// The list as it grows: each pair's target is unique on disk and within the list, so that no
// file of the list replaces another on the CD. A name with a line break would split into lines
// that the worker pairs up wrongly: the first such name is kept as refused and ends the list.
class BurnListWriter {
 public:
  explicit BurnListWriter(std::vector<std::string>& targets) : targets_(targets) {}
  // False once a name was refused; the caller adds nothing more.
  bool Accepts(const std::string& source) {
    if (refused_.empty() && !jobs::FitsOnBurnListLine(source)) refused_ = source;
    return refused_.empty();
  }
  // False, and the list failed, when target would leave the staging folder.
  bool Inside(const std::string& staging, const std::string& target) {
    if (!jobs::PathBelow(staging, target)) outside_ = true;
    return !outside_;
  }
  void Add(const std::string& source, const std::string& target) {
    if (!Accepts(source)) return;
    const std::string unique = browsers::NormalisePath(browsers::UniqueFileName(
        target, [this](const std::string& t) { return taken_.count(t) != 0; }));
    if (!jobs::AppendBurnPair(text_, source, unique)) {
      refused_ = jobs::FitsOnBurnListLine(source) ? unique : source;
      return;
    }
    taken_.insert(unique);
    targets_.push_back(unique);
  }
  const std::string& Text() const { return text_; }
  const std::string& Refused() const { return refused_; }
  bool LeftStaging() const { return outside_; }

 private:
  std::vector<std::string>& targets_;
  std::set<std::string> taken_;
  std::string text_;
  std::string refused_;
  bool outside_ = false;
};

bool PlayerCommand::BuildBurnList(const std::vector<std::string>& items,
                                  std::vector<std::string>& targets, uint64_t limit,
                                  std::string& stagingOut) {
  const platform::Places& places = platform::Places::Get();
  const std::string staging = places.BurnStagingFolder();
  const std::string stagingParent = staging.substr(0, staging.rfind('/'));
  if (places.StateFolder().empty()) return false;
  burnListFailed = false;
  burnListRefused.clear();
  burnListPath = places.StateFolder() + "/burnfertig.tmp";
  platform::MakeFolders(stagingParent, 0700);
  if (!platform::WriteFileAtomic(burnListPath, "") || !RoomForStaging(stagingParent) ||
      !Writable(stagingParent)) {
    burnListFailed = true;
    return false;
  }
  browsers::DeletePath(staging);
  platform::MakeFolders(staging, 0700);
  if (!Writable(staging)) return false;
  stagingOut = staging;
  stagingFolder = staging;

  BurnListWriter list(targets);
  bool tooBig = false;
  if (sourceName == "C_Archiv")
    tooBig = ListArchiveFolders(items, limit, staging, list);
  else if (sourceName == "C_PlaylistFileLister")
    tooBig = ListPlaylistFiles(items, limit, staging, list);
  if (!list.Refused().empty()) {
    // Nothing of a list with a refused name is burned: the list file stays empty.
    burnListRefused = list.Refused();
    targets.clear();
    return false;
  }
  if (list.LeftStaging() || !platform::WriteFileAtomic(burnListPath, list.Text())) {
    burnListFailed = true;
    targets.clear();
    return false;
  }
  return tooBig;
}

// Each folder reappears under the staging folder with its sub-folders; a folder that would pass
// the limit is left out with all that follows.
bool PlayerCommand::ListArchiveFolders(const std::vector<std::string>& items, uint64_t limit,
                                       const std::string& staging, BurnListWriter& list) {
  uint64_t total = 0;
  for (const std::string& item : items) {
    std::string folder = browsers::NormalisePath(item);
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    const std::size_t ownName = slash == std::string::npos ? 0 : slash + 1;
    std::vector<std::string> files;
    uint64_t size = 0;
    browsers::CollectFiles(folder, 0, kMusicPattern, files, size);
    total += size;
    if (total > limit) return true;
    for (const std::string& file : files) {
      if (!list.Accepts(file)) return false;
      const std::string target = staging + "/" + file.substr(ownName);
      if (!list.Inside(staging, browsers::NormalisePath(target))) return false;
      std::string targetFolder, name;
      browsers::SplitPath(target, targetFolder, name);
      const std::string made = browsers::CreateFolderPath(targetFolder, kMaxNamePart);
      if (made.empty()) continue;
      list.Add(file, made + "/" + BurnTargetName(name));
    }
  }
  return false;
}

// A playlist's files go side by side into the staging folder; their sizes are read only when
// the playlist as a whole is too large, to find where to cut it.
bool PlayerCommand::ListPlaylistFiles(const std::vector<std::string>& items, uint64_t limit,
                                      const std::string& staging, BurnListWriter& list) {
  const bool over = playlists::CurrentPlaylist::TotalBytes() > limit;
  uint64_t total = 0;
  for (const std::string& item : items) {
    const std::string source = browsers::NormalisePath(item);
    if (!list.Accepts(source)) return false;
    if (over && (total += FileSize(source)) > limit) return true;
    std::string folder, name;
    browsers::SplitPath(source, folder, name);
    const std::string target = staging + "/" + BurnTargetName(name);
    if (!list.Inside(staging, browsers::NormalisePath(target))) return false;
    list.Add(source, target);
  }
  return false;
}

}  // namespace commands
