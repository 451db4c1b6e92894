/*
 * Turns directory listings and CD track counts into attribute items and visible rows. SetFolder
 * and Reload choose the source, which is the drive list, a folder or a disc's numbered tracks, and
 * the result replaces the root's items through Fill or FillTracks. Fill only reads the entries
 * already in the listing, so the listing has to be loaded first. currentFolder_ keeps the choice
 * in a form that Reload can repeat. ItemPath closes the circle: what it reads from a drive or
 * folder row can be handed back to SetFolder.
 */
#include "browsers/explorer_model.h"

#include <cstdio>
#include <utility>

#include "browsers/ascii_case.h"
#include "engine/shared_values.h"
#include "platform/cd/volumes.h"

namespace browsers {

namespace {

// SetDriveAttributes puts this before a CD drive's path and SetFolder strips it again;
// ExplorerTree::OnCommand tests for the same text.
const std::string kCdromPrefix = "CDROM:";
// The current folder while the drives are shown: no folder, so never listed as one.
const std::string kDrives = "Drives";

// Expects the extension without its dot and already in lower case; "MP3" would not match.
bool IsMusicExtension(const std::string& lowered) {
  return lowered == "mp3" || lowered == "wav" || lowered == "cda";
}

// A drive's name, MIME subtype, icon and kind word, by its listing kind.
struct DriveLook {
  const char* subtype;
  const char* icon;
  const char* typ;
};

// A kind that is none of the listed drives still gets a usable look: the network picture and the
// word "Unknown".
DriveLook LookOfDrive(int kind) {
  switch (kind) {
    case kKindFixedDrive: return {"fixed", "BM_DRIVE", "Fixed"};
    case kKindRemovableDrive: return {"removeable", "BM_DRIVE", "Removable"};
    case kKindCdromDrive: return {"cdrom.audio", "BM_CDROM", "Cdrom"};
    case kKindNetworkDrive: return {"network", "BM_NETWORK", "Network"};
    default: return {"unknown", "BM_NETWORK", "Unknown"};
  }
}

// Replaces the general values Fill has set. The name is built around the bracketed drive text: a
// fixed drive "C:" labelled "Music" becomes "Music(C:)", one without a label "(C:)", and a CD
// drive "D:" becomes "Cdrom(D:)".
void SetDriveAttributes(engine::AttributeNode& item, const DirectoryEntry& entry) {
  const std::string& d = entry.Text;
  std::string name = "(" + d + ")";
  if (entry.Kind == kKindFixedDrive) name = ReadVolumeLabel(d) + name;
  if (entry.Kind == kKindCdromDrive) name = "Cdrom" + name;
  const DriveLook look = LookOfDrive(entry.Kind);
  item.SetAttribute("Name", name);
  item.SetAttribute("MimeType", engine::MimeTypeName("drive", look.subtype).Joined());
  item.SetAttribute("Icon", look.icon);
  item.SetAttribute("Open", "y");
  item.SetAttribute("Typ", look.typ);
  // ItemPath answers with this instead of FullPath, which leads SetFolder into its track branch.
  if (entry.Kind == kKindCdromDrive) item.SetAttribute("Drive", kCdromPrefix + entry.FullPath);
  item.SetAttribute("DriveName", d);
}

void SetFileAttributes(engine::AttributeNode& item, const DirectoryEntry& entry,
                       const std::string& extension) {
  item.SetAttribute("Typ", "File");
  if (extension == "cda") {
    item.SetAttribute("MimeType", engine::MimeTypeName("audio", "cdda").Joined());
    item.SetAttribute("Icon", "BM_CDDA");
    item.SetAttribute("Track", entry.Text + "." + extension);
  } else if (extension == "mp3") {
    item.SetAttribute("MimeType", engine::MimeTypeName("audio", "mp3").Joined());
    item.SetAttribute("Icon", "BM_MP3");
  } else if (extension == "wav") {
    item.SetAttribute("MimeType", engine::MimeTypeName("audio", "wav").Joined());
    item.SetAttribute("Icon", "BM_WAV");
  }
}

}  // namespace

ExplorerTreeModel::ExplorerTreeModel(bool folderMode)
    : FolderModel("Explorer", folderMode, {"BM_PLUS_EXPLORER", "BM_MINUS_EXPLORER"}) {
  currentFolder_ = kDrives;  // the listing holds the drives from its construction
  Fill(root_, 0, true);
}

// The new rows start at `position` in the visible list. With `clear` false they join the rows
// already shown, as when Expand opens a row.
void ExplorerTreeModel::Fill(engine::AttributeNode& node, size_t position, bool clear) {
  if (clear) ClearForFill(node);
  std::vector<std::string> added;
  size_t ordinal = 0;
  for (const DirectoryEntry& entry : listing_.Entries) {
    const bool isFile = entry.Kind == kKindFile;
    const std::string extension = LowerAscii(entry.Extension);
    // A skipped entry uses up no ordinal, so the items are numbered without gaps: in files mode a
    // folder, a.txt and b.mp3 give one item, b.mp3 with ordinal 0.
    if (folderMode_ ? isFile : (!isFile || !IsMusicExtension(extension))) continue;
    std::string address;
    engine::AttributeNode& item = MakeItem(node, ordinal++, entry.Name, address);
    item.SetAttribute("Address", address);
    item.SetAttribute("Text", entry.Text);
    item.SetAttribute("Name", entry.Name);
    item.SetAttribute("Extension", extension);
    item.SetAttribute("Value", entry.FullPath);
    // Starting values for a plain file; the branches below set them again to suit the entry's kind
    // and extension.
    item.SetAttribute("Typ", "File");
    item.SetAttribute("Icon", "BM_FILE");
    item.SetAttribute("MimeType", engine::MimeTypeName("audio", "wav").Joined());
    if (entry.Kind == kKindFolder) {
      item.SetAttribute("MimeType", engine::MimeTypeName("filesystem", "folder").Joined());
      item.SetAttribute("Icon", "BM_FOLDER");
      item.SetAttribute("IconOpen", "BM_FOLDER_OPEN");
      item.SetAttribute("Open", "y");
      item.SetAttribute("Typ", "Folder");
    } else if (isFile) {
      SetFileAttributes(item, entry, extension);
    } else {
      SetDriveAttributes(item, entry);
    }
    item.SetAttribute("FullPath", entry.FullPath);
    if (!isFile) item.SetAttribute("Browsable", "y");
    item.SetAttribute("Status", "Open");
    item.SetAttribute("ShowStatus", "ShowClosed");
    // Expand opens only a row whose TreeNodeStatus is "Plus", so items made in files mode cannot
    // be opened in place.
    if (folderMode_) {
      item.SetAttribute("TreeNodeStatus", "Plus");
      item.SetAttribute("TreeNodeIcon", icons_.plus);
    }
    item.SetAttribute("Level", LevelOf(address));
    added.push_back(address);
  }
  InsertRows(position, std::move(added));
}

// FillTracks reads both the names and the drive kept here, so this must run before it. Names of an
// earlier disc are dropped, and a count of zero or less leaves none. Numbers have at least two
// digits: 7 gives "Track07", 12 gives "Track12".
void ExplorerTreeModel::MakeTrackNames(const std::string& drive, int count) {
  trackDrive_ = drive;
  trackNames_.clear();
  for (int n = 1; n <= count; ++n) {
    char name[24];
    std::snprintf(name, sizeof name, "Track%02d", n);
    trackNames_.push_back(name);
  }
}

// Works from trackNames_, not from the listing. For drive "D:" the first item has Text "Track01",
// Name and Value "Track01.cda" and FullPath "D:/Track01.cda". Tracks get no tree node attributes
// in either mode.
void ExplorerTreeModel::FillTracks(engine::AttributeNode& node, size_t position, bool clear) {
  if (clear) ClearForFill(node);
  std::vector<std::string> added;
  size_t ordinal = 0;
  for (const std::string& track : trackNames_) {
    const std::string file = track + ".cda";
    std::string address;
    engine::AttributeNode& item = MakeItem(node, ordinal++, file, address);
    item.SetAttribute("Address", address);
    item.SetAttribute("Text", track);
    item.SetAttribute("Name", file);
    item.SetAttribute("Extension", "cda");
    item.SetAttribute("Value", file);
    item.SetAttribute("Track", file);
    item.SetAttribute("Typ", "File");
    item.SetAttribute("MimeType", engine::MimeTypeName("audio", "cdda").Joined());
    item.SetAttribute("Icon", "BM_CDDA");
    item.SetAttribute("FullPath", trackDrive_ + "/" + file);
    item.SetAttribute("Browsable", "n");
    item.SetAttribute("Status", "Open");
    item.SetAttribute("ShowStatus", "ShowClosed");
    item.SetAttribute("Level", LevelOf(address));
    added.push_back(address);
  }
  InsertRows(position, std::move(added));
}

// On false neither the items nor the track names have been touched, so the caller still has to
// list the drive and fill the root.
bool ExplorerTreeModel::ShowTracksOf(const std::string& drive) {
  if (cdInfo_.IsAudioCd(drive)) return false;  // the drive lists its tracks as files
  const int count = cdInfo_.TrackCount(drive);
  if (count <= 0) return false;
  MakeTrackNames(drive, count);
  FillTracks(root_, 0, true);
  return true;
}

bool ExplorerTreeModel::SetFolder(const std::string& path) {
  if (path == kDrives) {  // the tree's top, which a lister shows as no songs
    currentFolder_ = kDrives;
    Reload();
    return true;
  }
  // A path shorter than the prefix is no problem: compare stops at the end of the path and reports
  // a difference.
  if (path.compare(0, kCdromPrefix.size(), kCdromPrefix) != 0) return FolderModel::SetFolder(path);
  const std::string drive = path.substr(kCdromPrefix.size());
  if (!ShowTracksOf(drive)) {
    listing_.ListFolder(drive);
    Fill(root_, 0, true);
  }
  // Kept without the prefix ("CDROM:D:" is stored as "D:"), because Reload passes it to
  // ShowTracksOf and then to ListFolder, which take the plain drive.
  currentFolder_ = drive;
  return true;
}

// An ordinary folder also goes through ShowTracksOf first; it is listed again once that finds no
// tracks to show.
void ExplorerTreeModel::Reload() {
  if (currentFolder_ == kDrives) {
    listing_.ListDrives();
    Fill(root_, 0, true);
  } else if (!ShowTracksOf(currentFolder_)) {
    FolderModel::Reload();
  }
}

// Leaves the cursor on the row, since the attributes are read from there.
std::string ExplorerTreeModel::ItemPath(const std::string& rowText) {
  if (!SeekIndexText(rowText)) return {};
  return GetAttribute(GetAttribute("Typ") == "Cdrom" ? "Drive" : "FullPath");
}

std::string ReadVolumeLabel(const std::string& drive) {
  if (drive.empty()) return {};
  // Only the first character, the drive letter, takes part in the lookup.
  auto volume = platform::FindVolume(drive[0]);
  return volume ? volume->label : std::string();
}

}  // namespace browsers
