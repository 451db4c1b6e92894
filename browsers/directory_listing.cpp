#include "browsers/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

#include "browsers/cd_contents.h"
#include "browsers/path_utils.h"

namespace browsers {

namespace {

int KindOfVolume(platform::VolumeKind kind) {
  switch (kind) {
    case platform::VolumeKind::Fixed: return kKindFixedDrive;
    case platform::VolumeKind::Removable: return kKindRemovableDrive;
    case platform::VolumeKind::CdRom: return kKindCdromDrive;
    case platform::VolumeKind::Network: return kKindNetworkDrive;
  }
  return kKindOtherDrive;
}

int FoldedSigned(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<signed char>(c);
}

// "folder" "/" "name" without doubling a separator the folder already ends with; the name alone
// for the current folder (the empty path), never a name in the root.
std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string joined;
  joined.reserve(folder.size() + 1 + name.size());
  joined += folder;
  if (folder.back() != '/') joined += '/';
  return joined += name;
}

// Whether the entry is a link and whether it is (or leads to) a folder; the directory's own
// entry type answers for plain files and folders, so only links and unknown types cost a stat.
void EntryKindOf(const dirent& found, const std::string& folder, bool& isLink, bool& isFolder) {
  switch (found.d_type) {
    case DT_REG: isLink = false; isFolder = false; return;
    case DT_DIR: isLink = false; isFolder = true; return;
    default: break;
  }
  const std::string full = JoinPath(folder, found.d_name);
  struct stat info {};
  if (found.d_type == DT_LNK)
    isLink = true;
  else if (found.d_type == DT_UNKNOWN)
    isLink = ::lstat(full.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  else
    isLink = false;
  isFolder = ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// DirectoryEntryLess's order on text as bytes that compare unsigned: "a".."z" folded to upper
// case, the sign bit flipped so that bytes taken as signed keep their order. Appended to `keys`.
void AppendSortKey(std::string_view text, std::string& keys) {
  for (char c : text) keys += static_cast<char>(static_cast<unsigned char>(FoldedSigned(c)) ^ 0x80);
}

// One folder or file found in a folder, its name a piece of a buffer of names.
struct FoundName {
  std::string_view name;
  bool folder;
  bool link;
  std::string_view Text() const { return folder ? name : name.substr(0, name.rfind('.')); }
};

// Positions of the found names in DirectoryEntryLess's order, equal texts by name, so a listing
// does not depend on the directory's order. Keys are made once per entry, all in one buffer.
std::vector<uint32_t> SortedOrder(const std::vector<FoundName>& found) {
  size_t keyBytes = 0;
  for (const FoundName& f : found) keyBytes += f.name.size();
  std::string keys;
  keys.reserve(keyBytes);  // never moves, so the keys may point into it
  struct Keyed {
    std::string_view key;
    uint32_t index;
    bool file;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    const size_t start = keys.size();
    AppendSortKey(found[i].Text(), keys);
    keyed.push_back({std::string_view(keys).substr(start), static_cast<uint32_t>(i),
                     !found[i].folder});
  }
  std::sort(keyed.begin(), keyed.end(), [&found](const Keyed& a, const Keyed& b) {
    if (a.file != b.file) return b.file;
    if (int order = a.key.compare(b.key)) return order < 0;
    return found[a.index].name < found[b.index].name;
  });
  std::vector<uint32_t> order;
  order.reserve(keyed.size());
  for (const Keyed& k : keyed) order.push_back(k.index);
  return order;
}

// Entries := the found folders and files of `folder`, sorted; each entry is made once, in its
// place.
void MakeEntries(const std::string& folder, const std::vector<FoundName>& found,
                 std::vector<DirectoryEntry>& entries) {
  entries.clear();
  entries.reserve(found.size());
  for (uint32_t i : SortedOrder(found)) {
    const FoundName& f = found[i];
    DirectoryEntry& entry = entries.emplace_back();
    entry.Name = f.name;
    entry.Text = f.Text();
    if (f.folder)
      entry.Extension = "<dir>";
    else if (entry.Text.size() < f.name.size())
      entry.Extension = f.name.substr(entry.Text.size() + 1);
    entry.FullPath = JoinPath(folder, f.name);
    entry.Kind = f.folder ? kKindFolder : kKindFile;
    entry.Link = f.link;
  }
}

}  // namespace

bool DirectoryEntryLess(const DirectoryEntry& a, const DirectoryEntry& b) {
  if (a.Kind == kKindFolder && b.Kind == kKindFile) return true;
  if (a.Kind == kKindFile && b.Kind == kKindFolder) return false;
  size_t n = std::min(a.Text.size(), b.Text.size());
  for (size_t i = 0; i < n; ++i) {
    int x = FoldedSigned(a.Text[i]), y = FoldedSigned(b.Text[i]);
    if (x != y) return x < y;
  }
  return a.Text.size() < b.Text.size();
}

DirectoryListing::DirectoryListing() { ListDrives(); }

void DirectoryListing::ListDrives() { ListDrivesFrom(platform::ListVolumes()); }

void DirectoryListing::ListDrivesFrom(const std::vector<platform::Volume>& volumes) {
  Entries.clear();
  for (const platform::Volume& volume : volumes) {
    DirectoryEntry entry;
    entry.Name = std::string(1, volume.letter) + ":";
    entry.Text = entry.Name;
    entry.FullPath = entry.Name;
    entry.Kind = KindOfVolume(volume.kind);
    Entries.push_back(entry);
  }
}

void DirectoryListing::ListFolder(const std::string& path) {
  Entries.clear();
  std::string folder = NormalisePath(path);
  std::string onDisk = DrivePathToFolder(folder);
  if (onDisk != folder) folder = onDisk;  // entries name the real place, not the drive letter
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  // The names first, one after another in one buffer; the entries are made once they are sorted.
  struct Found {
    size_t at, size;
    bool folder, link;
  };
  std::string names;
  std::vector<Found> places;
  while (const dirent* found = ::readdir(dir)) {
    const std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    bool isLink = false, isFolder = false;
    EntryKindOf(*found, folder, isLink, isFolder);
    places.push_back({names.size(), name.size(), isFolder, isLink});
    names += name;
  }
  ::closedir(dir);
  std::vector<FoundName> found;
  found.reserve(places.size());
  for (const Found& p : places)
    found.push_back({std::string_view(names).substr(p.at, p.size), p.folder, p.link});
  MakeEntries(folder, found, Entries);
}

void DirectoryListing::ListCdTracks(const std::string& path) {
  Entries.clear();
  CdTableOfContents contents;
  if (!contents.Read(path)) return;
  ListTrackNames(path, contents.NumberOfTracks);
}

void DirectoryListing::ListTrackNames(const std::string& path, int trackCount) {
  Entries.clear();
  if (trackCount < 2) return;
  std::vector<std::string> names;
  for (int n = 1; n <= trackCount; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Track%02d.cda", n);
    names.push_back(name);
  }
  std::vector<FoundName> found;
  for (const std::string& name : names) found.push_back({name, false, false});
  MakeEntries(NormalisePath(path), found, Entries);
}

}  // namespace browsers
