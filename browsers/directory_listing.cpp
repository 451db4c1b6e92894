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

// The folders and files found in a folder, their names one after another in one buffer.
class FoundNames {
 public:
  struct Found {
    size_t at;
    uint32_t size;
    bool folder;
    bool link;
  };

  void Add(std::string_view name, bool folder, bool link) {
    found_.push_back({names_.size(), static_cast<uint32_t>(name.size()), folder, link});
    names_ += name;
  }
  const std::vector<Found>& All() const { return found_; }
  std::string_view Name(const Found& f) const { return std::string_view(names_).substr(f.at, f.size); }
  // The name without its last "." and extension; a folder's whole name.
  std::string_view Text(const Found& f) const {
    const std::string_view name = Name(f);
    return f.folder ? name : name.substr(0, name.rfind('.'));
  }

 private:
  std::string names_;
  std::vector<Found> found_;
};

// Positions of the found names in DirectoryEntryLess's order, equal texts by name, so a listing
// does not depend on the directory's order. Keys are made once per entry, all in one buffer.
std::vector<uint32_t> SortedOrder(const FoundNames& names) {
  const std::vector<FoundNames::Found>& found = names.All();
  size_t keyBytes = 0;
  for (const FoundNames::Found& f : found) keyBytes += f.size;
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
    AppendSortKey(names.Text(found[i]), keys);
    keyed.push_back({std::string_view(keys).substr(start), static_cast<uint32_t>(i),
                     !found[i].folder});
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.file != b.file) return b.file;
    if (int order = a.key.compare(b.key)) return order < 0;
    return names.Name(found[a.index]) < names.Name(found[b.index]);
  });
  std::vector<uint32_t> order;
  order.reserve(keyed.size());
  for (const Keyed& k : keyed) order.push_back(k.index);
  return order;
}

// Entries := the found folders and files of `folder`, sorted; each entry is made once, in its
// place.
void MakeEntries(const std::string& folder, const FoundNames& names,
                 std::vector<DirectoryEntry>& entries) {
  entries.clear();
  entries.reserve(names.All().size());
  for (uint32_t i : SortedOrder(names)) {
    const FoundNames::Found& f = names.All()[i];
    const std::string_view name = names.Name(f);
    DirectoryEntry& entry = entries.emplace_back();
    entry.Name = name;
    entry.Text = names.Text(f);
    if (f.folder)
      entry.Extension = "<dir>";
    else if (entry.Text.size() < name.size())
      entry.Extension = name.substr(entry.Text.size() + 1);
    entry.FullPath = JoinPath(folder, name);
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
  // The names first; the entries are made once they are sorted.
  FoundNames names;
  while (const dirent* found = ::readdir(dir)) {
    const std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    bool isLink = false, isFolder = false;
    EntryKindOf(*found, folder, isLink, isFolder);
    names.Add(name, isFolder, isLink);
  }
  ::closedir(dir);
  MakeEntries(folder, names, Entries);
}

void DirectoryListing::ListCdTracks(const std::string& path) {
  Entries.clear();
  CdTableOfContents contents;
  if (!contents.Read(path)) return;
  ListTrackNames(path, contents.NumberOfTracks);
}

void DirectoryListing::ListTrackNames(const std::string& path, int trackCount) {
  Entries.clear();
  if (trackCount < 1) return;
  FoundNames names;
  for (int n = 1; n <= trackCount; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Track%02d.cda", n);
    names.Add(name, false, false);
  }
  MakeEntries(NormalisePath(path), names, Entries);
}

}  // namespace browsers
