/*
 * Builds the rows of the record tree from whatever the inherited listing holds at that moment. One
 * Fill pass serves both levels: over a drive listing it yields a drive row, over a drive's
 * contents its track rows. The listing must therefore be loaded before Fill runs, as Reload does
 * with the drives and ListForExpand with the tracks. Attributes common to both kinds are set in
 * Fill, the others in two helpers.
 */
#include "browsers/record_model.h"

#include <utility>

#include "browsers/ascii_case.h"
#include "engine/shared_values.h"

namespace browsers {

namespace {

// Runs after Fill has set the plain entry name and replaces it: an entry with the text "X" ends up
// named "Cdrom(X)".
void SetDriveAttributes(engine::AttributeNode& item, const DirectoryEntry& entry) {
  item.SetAttribute("Extension", "");
  item.SetAttribute("Value", entry.FullPath);
  item.SetAttribute("Name", "Cdrom(" + entry.Text + ")");
  item.SetAttribute("MimeType", engine::MimeTypeName("drive", "cdrom.audio").Joined());
  item.SetAttribute("Icon", "BM_CDROM");
  item.SetAttribute("Open", "y");
  item.SetAttribute("Typ", "Cdrom");
  item.SetAttribute("Drive", "CDROM:" + entry.FullPath);
  item.SetAttribute("DriveName", entry.Text);
  item.SetAttribute("TreeNodeStatus", "Plus");
  item.SetAttribute("TreeNodeIcon", "BM_PLUS_EXPLORER");
}

// `extension` arrives in lower case without a dot, so the text "Track01" gives the Track value
// "Track01.cda".
void SetTrackAttributes(engine::AttributeNode& item, const DirectoryEntry& entry,
                        const std::string& extension) {
  item.SetAttribute("Extension", extension);
  item.SetAttribute("Value", entry.FullPath);
  item.SetAttribute("Typ", "File");
  item.SetAttribute("MimeType", engine::MimeTypeName("audio", "cdda").Joined());
  item.SetAttribute("Icon", "BM_CDDA");
  item.SetAttribute("Track", entry.Text + "." + extension);
  item.SetAttribute("TreeNodeStatus", "Unchecked");
  item.SetAttribute("TreeNodeIcon", "BM_UNCHECKED");
  item.SetAttribute("Progress", "10");
}

}  // namespace

RecordTreeModel::RecordTreeModel()
    : FolderModel("Record", true, {"BM_PLUS_EXPLORER", "BM_MINUS_EXPLORER"}) {
  currentFolder_ = "Drives";  // the listing holds the drives from its construction
  Fill(root_, 0, true);
}

// A drive is refused only when both tests fail, so a count of 0 passes. The table is read for an
// accepted drive alone.
bool RecordTreeModel::TakeDrive(const DirectoryEntry& entry) {
  if (!cdInfo_.IsAudioCd(entry.FullPath) && cdInfo_.TrackCount(entry.FullPath) < 0) return false;
  cdInfo_.Refresh(entry.FullPath);
  return true;
}

void RecordTreeModel::Fill(engine::AttributeNode& node, size_t position, bool clear) {
  if (clear) ClearForFill(node);
  std::vector<std::string> added;
  // Counts the items made, not the entries seen, so skipped entries leave no gaps in the
  // addresses.
  size_t ordinal = 0;
  int drivesTaken = 0;
  for (const DirectoryEntry& entry : listing_.Entries) {
    if (drivesTaken == 1) break;  // only the first audio-CD drive, and nothing after it
    const std::string extension = LowerAscii(entry.Extension);
    if (entry.Kind == kKindCdromDrive) {
      // A refused drive does not raise the count, so the search goes on to the next one.
      if (!TakeDrive(entry)) continue;
      ++drivesTaken;
    } else if (entry.Kind != kKindFile || extension != "cda") {
      continue;
    }
    std::string address;
    engine::AttributeNode& item = MakeItem(node, ordinal++, entry.Name, address);
    item.SetAttribute("Address", address);
    item.SetAttribute("Text", entry.Text);
    item.SetAttribute("Name", entry.Name);
    if (entry.Kind == kKindCdromDrive)
      SetDriveAttributes(item, entry);
    else
      SetTrackAttributes(item, entry, extension);
    item.SetAttribute("FullPath", entry.FullPath);
    item.SetAttribute("Status", "Open");
    item.SetAttribute("ShowStatus", "ShowClosed");
    item.SetAttribute("Level", LevelOf(address));
    added.push_back(address);
  }
  InsertRows(position, std::move(added));
}

void RecordTreeModel::Reload() {
  // An opened drive has replaced the listing with its tracks, so the drives must be read back
  // before filling.
  listing_.ListDrives();
  Fill(root_, 0, true);
}

void RecordTreeModel::Refresh() { Reload(); }

void RecordTreeModel::Expand(const std::string& attribute) {
  if (!AtEnd()) FolderModel::Expand(attribute);
}

void RecordTreeModel::ListForExpand(const std::string& fullPath) {
  if (!cdInfo_.IsAudioCd(fullPath) && cdInfo_.TrackCount(fullPath) > 0)
    listing_.ListCdTracks(fullPath);
  else
    listing_.ListFolder(fullPath);
}

}  // namespace browsers
