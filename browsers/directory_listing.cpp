#include "browsers/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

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
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

DirectoryEntry FileEntry(const std::string& folder, const std::string& name) {
  DirectoryEntry entry;
  entry.Name = name;
  size_t dot = name.rfind('.');
  entry.Text = dot == std::string::npos ? name : name.substr(0, dot);
  entry.Extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  entry.FullPath = JoinPath(folder, name);
  entry.Kind = kKindFile;
  return entry;
}

// Equal texts keep a fixed order by name, so a listing does not depend on the directory's order.
void SortEntries(std::vector<DirectoryEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    if (DirectoryEntryLess(a, b)) return true;
    if (DirectoryEntryLess(b, a)) return false;
    return a.Name < b.Name;
  });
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
    std::string name = found->d_name;
    if (name == "." || name == "..") continue;
    std::string full = JoinPath(folder, name);
    struct stat target {}, link {};
    bool isLink = ::lstat(full.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    bool isFolder = ::stat(full.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    DirectoryEntry entry;
    if (isFolder) {
      entry.Name = entry.Text = name;
      entry.Extension = "<dir>";
      entry.FullPath = full;
      entry.Kind = kKindFolder;
    } else {
      entry = FileEntry(folder, name);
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
    Entries.push_back(FileEntry(drive, name));
  }
  SortEntries(Entries);
}

}  // namespace browsers
