// The music archive's item model: in folder mode the archive's sub-folders as an expandable tree
// (for C_Archiv), in files mode the MP3, WAV and CD-track files of one archive folder (for the
// archive lister). Construction finds the archive and working folders, makes them when missing,
// stores a chosen archive folder in the options and publishes the working folder as WorkingPath
// of C_Archiv. Main thread only.
#pragma once

#include <string>

#include "browsers/folder_navigation.h"
#include "engine/control_engine.h"

namespace browsers {

// Where a default archive is made (the user's music folder), and the fixed folder that serves
// when none can be made.
struct ArchivePlaces {
  std::string musicFolder;
  std::string fallbackFolder;
  static ArchivePlaces OfThisProgram();  // from platform::Places
};

class ArchivTreeModel : public FolderModel {
 public:
  // `folderMode` true: folders as a tree; false: music files. Reads and writes the settings
  // through `engine`.
  explicit ArchivTreeModel(bool folderMode, engine::ControlEngine& engine = engine::TheEngine(),
                           const ArchivePlaces& places = ArchivePlaces::OfThisProgram());

  // Items below `node` (the root, or a folder row being opened) from the listing.
  void Fill(engine::AttributeNode& node, size_t position, bool clear) override;

  std::string ItemName() override;  // the entry's name with its extension

  // The folders the construction settled on.
  const std::string& ArchiveFolder() const { return archiveFolder_; }
  const std::string& WorkingFolder() const { return workingFolder_; }

 private:
  void SettleFolders(engine::ControlEngine& engine, const ArchivePlaces& places);

  std::string archiveFolder_;
  std::string workingFolder_;
};

}  // namespace browsers
