// Removal of names below a held folder (the uninstaller's installation) that never follows a
// symbolic link: every folder on the way is opened with O_NOFOLLOW, and the last name is removed
// relative to its parent, so a link is removed as a link, or stops the removal, and never leads
// out of the folder.
#pragma once

#include <string>

#include "platform/files/unique_fd.h"

namespace platform {

enum class Removal {
  Gone,     // nothing is there any more
  Left,     // it is still there (a folder that is not empty, a file in use)
  Refused,  // a step on the way is not a real folder: nothing was touched
};

class HeldTree {
 public:
  // Opens the folder itself (an absolute path its caller found for itself).
  explicit HeldTree(const std::string& root);
  ~HeldTree();
  HeldTree(const HeldTree&) = delete;
  HeldTree& operator=(const HeldTree&) = delete;

  // Removes the relative name: a folder entry only when it is an empty folder or a link, a file
  // entry when it is anything but a folder.
  Removal Remove(const std::string& relative, bool folder) const;

 private:
  UniqueFd root_;
};

}  // namespace platform
