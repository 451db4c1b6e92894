// What the browsers see of the disk: the drives, the entries of one folder or the tracks of an
// audio CD, as an ordered list of entries. A listing only reads and reports no errors: a place
// that cannot be read lists nothing. Main thread; one owner.
#pragma once

#include <string>
#include <vector>

#include "platform/cd/volumes.h"

namespace browsers {

// Kind values of a DirectoryEntry.
enum DirectoryEntryKind : int {
  kKindOtherDrive = 0,
  kKindFixedDrive = 1,
  kKindRemovableDrive = 2,
  kKindCdromDrive = 3,
  kKindNetworkDrive = 4,
  kKindFolder = 5,
  kKindFile = 6,
};

struct DirectoryEntry {
  std::string Name;       // "C:" for a drive; the name with its extension; "Track01.cda"
  std::string Text;       // Name without its last "." and extension (folders and drives: Name)
  std::string Extension;  // after the last "." as found on disk; "<dir>" for folders; "" drives
  std::string FullPath;   // the listed folder, "/" and Name; a drive's Name
  int Kind = kKindFile;
  bool Link = false;      // a symbolic link (to a folder: walkers that recurse skip it)
};

// Folders before files, then Text compared with only "a".."z" folded to upper case and bytes taken
// as signed; the shorter of two texts where one begins the other first.
bool DirectoryEntryLess(const DirectoryEntry& a, const DirectoryEntry& b);

class DirectoryListing {
 public:
  DirectoryListing();  // lists the drives at once

  // Entries := the drives of platform::ListVolumes, in its order.
  void ListDrives();
  // Entries := drive entries of a volume table, in its order.
  void ListDrivesFrom(const std::vector<platform::Volume>& volumes);
  // Entries := the folders and files of the folder, "." and ".." left out, hidden ones kept,
  // sorted by DirectoryEntryLess. "X:" drive paths list the volume's mount point.
  void ListFolder(const std::string& path);
  // Entries := one file entry per track of the audio CD in the drive ("D:"), Track01.cda on;
  // nothing when the disc cannot be read or has no track.
  void ListCdTracks(const std::string& path);
  // Entries := one file entry per track 1..trackCount below the drive path; nothing below 1.
  void ListTrackNames(const std::string& path, int trackCount);

  std::vector<DirectoryEntry> Entries;
};

}  // namespace browsers
