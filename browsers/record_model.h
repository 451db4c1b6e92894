// The CD tracks to record: one row for the first CD drive that holds an audio CD and, once that
// row is opened, one row per track, each created unchecked (the record tree checks them). The
// current folder is always "Drives". Main thread only.
#pragma once

#include <string>

#include "browsers/cd_contents.h"
#include "browsers/folder_navigation.h"

namespace browsers {

class RecordTreeModel : public FolderModel {
 public:
  // Lists the drives and shows the audio-CD drive, closed, or nothing.
  RecordTreeModel();

  // Items below `node` (the root: the first audio-CD drive; the drive row: its tracks).
  void Fill(engine::AttributeNode& node, size_t position, bool clear) override;
  // Lists the drives again and shows the drive row closed, without tracks.
  void Refresh();
  // The drives are all this model ever lists at its top.
  void Reload() override;
  // As a folder model's, but with the cursor at the end nothing happens, for either name.
  void Expand(const std::string& attribute) override;

  CdInfo& Cd() { return cdInfo_; }

 protected:
  // The opened drive's tracks: from its root's ".cda" files, else from its table of contents.
  void ListForExpand(const std::string& fullPath) override;

 private:
  // Whether a CD drive entry holds an audio CD; reads its table into the CD information.
  bool TakeDrive(const DirectoryEntry& entry);

  CdInfo cdInfo_;
};

}  // namespace browsers
