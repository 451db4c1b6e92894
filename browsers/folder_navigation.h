// The navigation of the models that show folders: make a folder current, list it again, open a
// folder row of a tree so its sub-folders follow it and close it again, mark the rows shown
// open, answer a row's full path, rebuild a tree keeping its open top-level folders, and drop
// selected rows whose ancestor is selected too. The selection follows its items when rows are
// inserted or taken out. Main thread only.
#pragma once

#include <string>

#include "browsers/directory_listing.h"
#include "browsers/tree_model_ops.h"

namespace browsers {

// The expand-box pictures of one model.
struct TreeNodeIcons {
  std::string plus;   // the closed folder's box
  std::string minus;  // the open folder's box
};

class FolderModel : public TreeModelBase {
 public:
  FolderModel(const std::string& rootKey, bool folderMode, TreeNodeIcons icons);

  // Makes the path current, lists it and fills the root anew; true (nothing checks the path).
  virtual bool SetFolder(const std::string& path);
  // Lists the current folder again and fills the root anew.
  virtual void Reload();
  // "TreeNodeStatus": opens the closed folder row at the cursor (its entries follow it);
  // "ShowStatus": the selected rows show open, the others closed. Other names do nothing.
  virtual void Expand(const std::string& attribute);
  // "TreeNodeStatus": closes the row at the cursor, taking out every row below it.
  void Collapse(const std::string& attribute);
  // The FullPath of the row of that index text; empty when it is no row.
  std::string FullPathOf(const std::string& rowText);
  // Folder mode only, for a row index that is a row: closes the open top-level folders,
  // reloads, and opens those at the same positions again.
  void Refresh(const std::string& rowText);
  // Drops selected rows whose ancestor row is selected, and selected indexes that are no row.
  void NormaliseSelection();

  bool FolderMode() const { return folderMode_; }
  DirectoryListing& Listing() { return listing_; }

 protected:
  // Whether the mode shows the entry: folders in folder mode, mp3, wav and cda files (any case)
  // in files mode.
  bool Takes(const DirectoryEntry& entry) const;
  // The item numbered `ordinal` below `node` for the entry, with Address, Text, Name, Extension
  // (lower case) and Value set in that order; gives its address.
  static engine::AttributeNode& MakeEntryItem(engine::AttributeNode& node, size_t ordinal,
                                              const DirectoryEntry& entry, std::string& address);
  // The attributes every entry item ends with: FullPath, Browsable (folders), the tree node
  // (folder mode), Status, ShowStatus and Level, in that order.
  void FinishEntryItem(engine::AttributeNode& item, const DirectoryEntry& entry,
                       const std::string& address) const;
  // Lists the folder that a row being opened names into the listing.
  virtual void ListForExpand(const std::string& fullPath) { listing_.ListFolder(fullPath); }

  DirectoryListing listing_;
  bool folderMode_;
  TreeNodeIcons icons_;

 private:
  // The row index of the visible address; the cursor ends on it (at the end when absent).
  size_t RowOf(const std::string& address);
  void ShowSelectedOpen();
};

}  // namespace browsers
