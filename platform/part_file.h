// A job's output file while it is being written: a hidden name beside the final one,
// ".<name>.<random>.part", renamed over the final name only once it is whole. Each part is
// listed in a journal folder of the writing program and locked while its writer lives, so that
// a later run can remove exactly the parts a killed writer left, and nothing else.
#pragma once

#include <string>

namespace platform {

class PartFile {
 public:
  // Makes the part for target (O_EXCL, mode 0644 before the umask) and lists it in
  // journalFolder (made 0700 when missing). IsOpen() is false when either cannot be made.
  PartFile(std::string target, std::string journalFolder);
  ~PartFile();  // discards the part unless it was committed
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Where the writer writes; it may reopen, truncate or make anew the file by this name.
  const std::string& Path() const { return part_; }
  const std::string& Target() const { return target_; }
  // Syncs and closes the part and renames it over the target. False (the part gone, the
  // target as it was) when the part has vanished or is empty, or a sync, close or the rename
  // fails.
  bool Commit();
  // Removes the part and its journal entry; the target stays as it was.
  void Discard();

 private:
  void Forget();  // closes the lock and removes the journal entry

  std::string target_;
  std::string part_;
  std::string entry_;  // the journal entry naming the part
  int fd_ = -1;
};

// True when name (without folder) has the form of a part: ".<something>.<6 characters>.part".
bool IsPartName(const std::string& name);

// Removes the parts listed in journalFolder whose writer has gone, with their entries; parts
// still held by a live writer stay. Only names of the form of a part are ever removed.
void RemoveAbandonedParts(const std::string& journalFolder);

}  // namespace platform
