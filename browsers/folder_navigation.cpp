/*
 * Keeps a tree of folders, its list of visible rows and the selection in step. SetFolder and
 * Reload load the listing and hand it to the virtual Fill, which makes the items; Expand does the
 * same below a single row, and Collapse takes those rows out again. Rows are plain positions that
 * shift with each insertion or removal, while addresses name items by their place in the tree, so
 * the code looks up rows by address and renumbers the selection. Many methods move the shared
 * cursor, and callers must seek again before reading attributes.
 */
#include "browsers/folder_navigation.h"

#include <algorithm>
#include <set>
#include <utility>

#include "browsers/ascii_case.h"

namespace browsers {

namespace {

bool BeginsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Replaces the selection by the mapped indexes, each once.
template <class Map>
void MoveSelection(engine::SelectionSet& selection, Map map) {
  // Collected in full before the selection is cleared, because the map needs the old indexes. The
  // set merges rows that land on the same index and puts them in ascending order.
  std::set<int32_t> moved;
  for (int32_t n = 0; n < selection.Count(); ++n) moved.insert(map(selection.At(n)));
  selection.Clear();
  for (int32_t row : moved) selection.Select(row);
}

}  // namespace

FolderModel::FolderModel(const std::string& rootKey, bool folderMode, TreeNodeIcons icons)
    : TreeModelBase(rootKey), folderMode_(folderMode), icons_(std::move(icons)) {}

bool FolderModel::Takes(const DirectoryEntry& entry) const {
  if (entry.Kind != kKindFile) return folderMode_;
  if (folderMode_) return false;
  const std::string extension = LowerAscii(entry.Extension);
  return extension == "mp3" || extension == "wav" || extension == "cda";
}

engine::AttributeNode& FolderModel::MakeEntryItem(engine::AttributeNode& node, size_t ordinal,
                                                  const DirectoryEntry& entry,
                                                  std::string& address) {
  engine::AttributeNode& item = MakeItem(node, ordinal, entry.Name, address);
  item.SetAttribute("Address", address);
  item.SetAttribute("Text", entry.Text);
  item.SetAttribute("Name", entry.Name);
  item.SetAttribute("Extension", LowerAscii(entry.Extension));
  item.SetAttribute("Value", entry.FullPath);
  return item;
}

void FolderModel::FinishEntryItem(engine::AttributeNode& item, const DirectoryEntry& entry,
                                  const std::string& address) const {
  item.SetAttribute("FullPath", entry.FullPath);
  if (entry.Kind != kKindFile) item.SetAttribute("Browsable", "y");
  if (folderMode_) {
    item.SetAttribute("TreeNodeStatus", "Plus");
    item.SetAttribute("TreeNodeIcon", icons_.plus);
  }
  item.SetAttribute("Status", "Closed");
  item.SetAttribute("ShowStatus", "ShowClosed");
  item.SetAttribute("Level", LevelOf(address));
}

// The path is stored before listing, so a later Reload repeats the same folder.
bool FolderModel::SetFolder(const std::string& path) {
  currentFolder_ = path;
  listing_.ListFolder(currentFolder_);
  Fill(root_, 0, true);
  return true;
}

void FolderModel::Reload() {
  listing_.ListFolder(currentFolder_);
  Fill(root_, 0, true);
}

// Walks from the first row. For an address that is not visible the result equals the number of
// rows.
size_t FolderModel::RowOf(const std::string& address) {
  size_t row = 0;
  for (First(); !AtEnd() && CursorAddress() != address; Next()) ++row;
  return row;
}

void FolderModel::Expand(const std::string& attribute) {
  if (attribute == "ShowStatus") return ShowSelectedOpen();
  if (attribute != "TreeNodeStatus" || AtEnd()) return;
  engine::AttributeNode* item = CursorNode();
  if (!item) return;
  // Only a closed folder opens: an open one already has its rows, and a row without an expand
  // box (a track, the playlist folder's own row) has none to show.
  if (item->ChildValue("TreeNodeStatus") != "Plus") return;
  std::string address = CursorAddress();
  // This overwrites the listing with the sub-folder's entries but leaves currentFolder_ alone, so
  // Reload still lists the tree's own folder.
  ListForExpand(item->ChildValue("FullPath"));
  item->SetAttribute("TreeNodeStatus", "Minus");
  item->SetAttribute("TreeNodeIcon", icons_.minus);
  const int32_t r = static_cast<int32_t>(RowOf(address));
  const int before = Count();
  Fill(*item, static_cast<size_t>(r) + 1, false);
  const int32_t k = Count() - before;
  // Rows after the opened one move down by the number inserted: with r = 2 and k = 3, selected
  // rows 1, 2 and 5 become 1, 2 and 8.
  MoveSelection(selection, [&](int32_t row) { return row > r ? row + k : row; });
  RowOf(address);
}

void FolderModel::Collapse(const std::string& attribute) {
  if (attribute != "TreeNodeStatus" || AtEnd()) return;
  const std::string address = CursorAddress();
  // The dot limits the match to descendants, at whatever depth: closing "1" takes out "1.0" and
  // "1.0.2" but not "10".
  const std::string prefix = address + ".";
  const int32_t r = static_cast<int32_t>(RowOf(address));
  auto below = std::remove_if(visible_.begin(), visible_.end(),
                              [&](const std::string& a) { return BeginsWith(a, prefix); });
  const int32_t k = static_cast<int32_t>(visible_.end() - below);
  visible_.erase(below, visible_.end());
  cursor_ = static_cast<size_t>(r);
  if (engine::AttributeNode* item = CursorNode()) {
    item->SetAttribute("TreeNodeStatus", "Plus");
    item->SetAttribute("TreeNodeIcon", icons_.plus);
  }
  // A selected row that disappears passes its selection to the closed folder, and later rows move
  // up. With r = 2 and k = 3, row 4 becomes 2 and row 7 becomes 4.
  if (k > 0)
    MoveSelection(selection, [&](int32_t row) {
      if (row <= r) return row;
      return row > r + k ? row - k : r;
    });
}

// Closes all visible rows first, then opens the selected ones, so marks of an earlier selection do
// not remain. Seeking the selected rows moves the cursor, which is why FolderTree::Choose seeks
// its row again afterwards.
void FolderModel::ShowSelectedOpen() {
  for (const std::string& address : visible_)
    if (engine::AttributeNode* node = ItemNode(address))
      node->SetAttribute("ShowStatus", "ShowClosed");
  for (int32_t n = 0; n < selection.Count(); ++n)
    if (Seek(selection.At(n))) SetAttribute("ShowStatus", "ShowOpen");
}

std::string FolderModel::FullPathOf(const std::string& rowText) {
  return SeekIndexText(rowText) ? GetAttribute("FullPath") : std::string();
}

// The row text only decides whether anything happens; the whole tree is rebuilt whichever row it
// names.
void FolderModel::Refresh(const std::string& rowText) {
  if (!folderMode_ || !SeekIndexText(rowText)) return;
  std::vector<std::string> open;
  for (First(); !AtEnd(); Next()) {
    if (GetAttribute("TreeNodeStatus") != "Minus") continue;
    open.push_back(CursorAddress());
    // Closing here removes the sub-rows before the walk reaches them, so only top-level addresses
    // are collected and folders open further down stay closed after the rebuild.
    Collapse("TreeNodeStatus");
  }
  Reload();
  for (const std::string& address : open)
    if (SeekAddress(address)) Expand("TreeNodeStatus");
}

// Compares addresses, not row numbers: with "1", "1.2" and "10" selected in that order, "1.2" is
// dropped and the other two stay. A selection of fewer than two rows is left as it is.
void FolderModel::NormaliseSelection() {
  if (selection.Count() < 2) return;
  std::vector<std::pair<std::string, int32_t>> rows;
  for (int32_t n = 0; n < selection.Count(); ++n) {
    int32_t row = selection.At(n);
    if (Seek(row)) rows.emplace_back(CursorAddress(), row);
  }
  std::vector<bool> dropped(rows.size(), false);
  for (size_t i = 0; i < rows.size(); ++i) {
    // A dropped row needs no pass of its own, since its descendants also begin with the address of
    // the ancestor that dropped it.
    if (dropped[i]) continue;
    for (size_t j = i + 1; j < rows.size(); ++j)
      if (BeginsWith(rows[j].first, rows[i].first + ".")) dropped[j] = true;
  }
  selection.Clear();
  for (size_t i = 0; i < rows.size(); ++i)
    if (!dropped[i]) selection.Select(rows[i].second);
}

}  // namespace browsers
