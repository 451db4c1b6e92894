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
void EntryKindOf(const dirent& found, const std::string& full, bool& isLink, bool& isFolder) {
  struct stat info {};
  switch (found.d_type) {
    case DT_REG: isLink = false; isFolder = false; return;
    case DT_DIR: isLink = false; isFolder = true; return;
    case DT_LNK: isLink = true; break;
    case DT_UNKNOWN: isLink = ::lstat(full.c_str(), &info) == 0 && S_ISLNK(info.st_mode); break;
    default: isLink = false; break;
  }
  isFolder = ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A file entry of that name whose full path is already made.
DirectoryEntry FileEntry(std::string name, std::string fullPath) {
  DirectoryEntry entry;
  entry.Name = std::move(name);
  size_t dot = entry.Name.rfind('.');
  if (dot == std::string::npos) {
    entry.Text = entry.Name;
  } else {
    entry.Text.assign(entry.Name, 0, dot);
    entry.Extension.assign(entry.Name, dot + 1);
  }
  entry.FullPath = std::move(fullPath);
  entry.Kind = kKindFile;
  return entry;
}

// DirectoryEntryLess's order on text as bytes that compare unsigned: "a".."z" folded to upper
// case, the sign bit flipped so that bytes taken as signed keep their order. Appended to `keys`.
void AppendSortKey(const std::string& text, std::string& keys) {
  for (char c : text) keys += static_cast<char>(static_cast<unsigned char>(FoldedSigned(c)) ^ 0x80);
}

// Equal texts keep a fixed order by name, so a listing does not depend on the directory's order.
// Folder listings (folders and files only) sort on keys made once per entry; other kinds take
// the comparison itself.
void SortEntries(std::vector<DirectoryEntry>& entries) {
  bool foldersAndFiles = std::all_of(entries.begin(), entries.end(), [](const DirectoryEntry& e) {
    return e.Kind == kKindFolder || e.Kind == kKindFile;
  });
  if (!foldersAndFiles) {
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
      if (DirectoryEntryLess(a, b)) return true;
      if (DirectoryEntryLess(b, a)) return false;
      return a.Name < b.Name;
    });
    return;
  }
  // Every key in one buffer: one allocation for the listing instead of one per entry.
  size_t keyBytes = 0;
  for (const DirectoryEntry& entry : entries) keyBytes += entry.Text.size();
  std::string keys;
  keys.reserve(keyBytes);
  struct Keyed {
    std::string_view key;
    uint32_t index;
    bool file;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t start = keys.size();
    AppendSortKey(entries[i].Text, keys);
    keyed.push_back({std::string_view(keys).substr(start), static_cast<uint32_t>(i),
                     entries[i].Kind == kKindFile});
  }
  std::sort(keyed.begin(), keyed.end(), [&entries](const Keyed& a, const Keyed& b) {
    if (a.file != b.file) return b.file;
    if (int order = a.key.compare(b.key)) return order < 0;
    return entries[a.index].Name < entries[b.index].Name;
  });
  std::vector<DirectoryEntry> sorted;
  sorted.reserve(entries.size());
  for (const Keyed& k : keyed) sorted.push_back(std::move(entries[k.index]));
  entries = std::move(sorted);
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
  while (const dirent* found = ::readdir(dir)) {
    std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    std::string full = JoinPath(folder, name);
    bool isLink = false, isFolder = false;
    EntryKindOf(*found, full, isLink, isFolder);
    DirectoryEntry entry;
    if (isFolder) {
      entry.Name = entry.Text = name;
      entry.Extension = "<dir>";
      entry.FullPath = std::move(full);
      entry.Kind = kKindFolder;
    } else {
      entry = FileEntry(std::string(name), std::move(full));
    }
    entry.Link = isLink;
    Entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  if (Entries.size() > 1) SortEntries(Entries);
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
  std::string drive = NormalisePath(path);
  for (int n = 1; n <= trackCount; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Track%02d.cda", n);
    Entries.push_back(FileEntry(name, JoinPath(drive, name)));
  }
  SortEntries(Entries);
}

}  // namespace browsers
