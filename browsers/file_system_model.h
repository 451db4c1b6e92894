// The items of one place, the computer's drives or the entries of one folder, as a flat list:
// the model behind the DirectoryLister and DirectoryTree controls. It starts with the drives and
// an empty current folder; opening a drive or folder row replaces every item. Main thread only.
#pragma once

#include <string>

#include "browsers/folder_navigation.h"

namespace browsers {

class FileSystemModel : public FolderModel {
 public:
  FileSystemModel();  // lists the drives and shows them

  // Items below `node` (always the root) from the listing, each with its kind's settings.
  void Fill(engine::AttributeNode& node, size_t position, bool clear) override;
  // Makes the FullPath of the row at the cursor current and shows its entries; true.
  bool OpenItem();

  std::string ItemName() override;  // the entry's name with its extension
  std::string ItemIcon() override;  // IconOpen while the item's Status is "Open", else Icon
};

// The MimeType of a file by its extension, letters compared without regard to case:
// "audio/cdda", "audio/mp3", "audio/wav", "application/text"; any other gives "audio/wav".
std::string FileMimeType(const std::string& extension);

}  // namespace browsers
