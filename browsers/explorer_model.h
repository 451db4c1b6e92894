// The computer as items: drives, folders, music files and the tracks of audio CDs. The explorer
// tree holds one in folder mode (drives and folders, opened in place), the explorer lister one in
// files mode (the mp3, wav and cda files of one folder, or a CD's tracks). A folder path given as
// "CDROM:" and a drive shows that drive's disc as its tracks. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "browsers/cd_contents.h"
#include "browsers/folder_navigation.h"

namespace browsers {

class ExplorerTreeModel : public FolderModel {
 public:
  // Lists the drives and shows them (files mode: none, drives are not files).
  explicit ExplorerTreeModel(bool folderMode);

  // Items below `node` from the listing's entries that the mode takes.
  void Fill(engine::AttributeNode& node, size_t position, bool clear) override;
  // TrackNames := Track01 .. TrackNN for `count` tracks of the drive ("D:").
  void MakeTrackNames(const std::string& drive, int count);
  // Items below `node`, one per track name.
  void FillTracks(engine::AttributeNode& node, size_t position, bool clear);

  // A folder; "Drives": the drives again (files mode: none); or "CDROM:" and a drive: that
  // drive's disc, as its tracks when it has two or more.
  bool SetFolder(const std::string& path) override;
  // Shows the current folder again: the drives, a CD's tracks or a folder.
  void Reload() override;
  // The row's Drive for a CD drive (the "CDROM:" form SetFolder takes), else its FullPath.
  std::string ItemPath(const std::string& rowText);

  const std::vector<std::string>& TrackNames() const { return trackNames_; }
  const std::string& TrackDrive() const { return trackDrive_; }
  CdInfo& Cd() { return cdInfo_; }

 private:
  // Shows the drive's CD tracks when the disc has them; false when it must be listed instead.
  bool ShowTracksOf(const std::string& drive);

  CdInfo cdInfo_;
  std::vector<std::string> trackNames_;
  std::string trackDrive_;
};

// The volume label of a drive ("C:"); empty when it has none or cannot be read.
std::string ReadVolumeLabel(const std::string& drive);

}  // namespace browsers
