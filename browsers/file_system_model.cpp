/*
 * Shows one place at a time as a flat list, leaving out nothing that the listing holds. Fill turns
 * the loaded listing into items, and OpenItem moves to another place by reading the path at the
 * cursor, listing it and filling the root again. OpenItem, ItemName and ItemIcon all work on the
 * cursor, so it has to be on the wanted row before they are called.
 */
#include "browsers/file_system_model.h"

#include <utility>
#include <vector>

#include "browsers/ascii_case.h"

namespace browsers {

namespace {

// Fill uses an entry's kind directly as the index into the table of these, so the table's order
// must follow the kind values.
struct KindSettings {
  const char* mimeType;
  const char* icon;
  const char* typ;
};

// Drives (kinds 0..4) and folders (5); files take their MIME type from the extension.
const KindSettings kKindSettings[] = {
    {"drive/unknown", "BM_DRIVE", "Unknown"},  {"drive/fixed", "BM_DRIVE", "Fixed"},
    {"drive/removeable", "BM_DRIVE", "Removable"}, {"drive/cdrom.audio", "BM_CDROM", "Cdrom"},
    {"drive/network", "BM_NETWORK", "Network"}, {"filesystem/folder", "BM_FOLDER", "Folder"},
};

}  // namespace

// Expects the extension without its dot: "MP3" and "mpeg" give "audio/mp3", "M3U" gives
// "application/text".
std::string FileMimeType(const std::string& extension) {
  std::string e = LowerAscii(extension);
  if (e == "cda") return "audio/cdda";
  if (e == "mp3" || e == "mpeg") return "audio/mp3";
  if (e == "m3u" || e == "txt" || e == "bat") return "application/text";
  return "audio/wav";
}

FileSystemModel::FileSystemModel() : FolderModel("FileSystem", false, {}) {
  Fill(root_, 0, true);  // the listing holds the drives from its construction
}

void FileSystemModel::Fill(engine::AttributeNode& node, size_t position, bool clear) {
  if (clear) ClearForFill(node);
  std::vector<std::string> addresses;
  addresses.reserve(listing_.Entries.size());
  node.ReserveChildren(node.Children().size() + listing_.Entries.size());
  size_t ordinal = 0;
  for (const DirectoryEntry& entry : listing_.Entries) {
    std::string address;
    engine::AttributeNode& item = MakeItem(node, ordinal++, entry.Name, address);
    item.SetAttribute("Address", address);
    item.SetAttribute("Name", entry.Text);
    item.SetAttribute("Value", entry.FullPath);
    // A negative kind counts as a file too, which keeps it from being used as an index into the
    // table below.
    const bool isFile = entry.Kind < 0 || entry.Kind >= kKindFile;
    if (isFile) {
      item.SetAttribute("Typ", "File");
      item.SetAttribute("Icon", "BM_FILE");
      item.SetAttribute("MimeType", FileMimeType(entry.Extension));
    } else {
      const KindSettings& kind = kKindSettings[entry.Kind];
      item.SetAttribute("Typ", kind.typ);
      item.SetAttribute("Icon", kind.icon);
      item.SetAttribute("MimeType", kind.mimeType);
      if (entry.Kind == kKindFolder) item.SetAttribute("IconOpen", "BM_FOLDER_OPEN");
      item.SetAttribute("Open", "y");
    }
    item.SetAttribute("FullPath", entry.FullPath);
    if (!isFile) item.SetAttribute("Browsable", "y");
    item.SetAttribute("Status", "Closed");
    item.SetAttribute("Level", LevelOf(address));
    addresses.push_back(std::move(address));
  }
  InsertRows(position, std::move(addresses));
}

bool FileSystemModel::OpenItem() {
  // The path must be taken before Fill, which clears the row it is read from.
  currentFolder_ = GetAttribute("FullPath");
  listing_.ListFolder(currentFolder_);
  Fill(root_, 0, true);
  return true;
}

// Empty when the cursor is on no item.
std::string FileSystemModel::ItemName() {
  engine::AttributeNode* node = CursorNode();
  return node ? node->value : std::string();
}

// Fill leaves Status at "Closed", so Icon is shown until the status changes. Only folders carry
// IconOpen; an open drive falls back to Icon.
std::string FileSystemModel::ItemIcon() {
  std::string open = GetAttribute("IconOpen");
  if (GetAttribute("Status") == "Open" && !open.empty()) return open;
  return GetAttribute("Icon");
}

}  // namespace browsers
