// platform/files/file_lock.h: a lock held on a file (flock, or an open-file-description record
// lock), for whoever needs one: presence locks, the key store, the owner of a private folder.
#pragma once

#include <string>

#include "platform/files/unique_fd.h"

namespace platform {

// A flock'd file. Locks belong to this open file, so two FileLocks on one path conflict even
// inside one process. A holder may remove the file (RemoveWhileHeld): every lock taken here is
// checked afterwards to be on the file the path still names, and is taken again on the new
// file otherwise, so that nobody ever holds a lock on a removed file.
class FileLock {
 public:
  enum class Mode { Shared, Exclusive };
  enum class Open { CreateIfMissing, ExistingOnly };
  // Opens (creating, mode 0600, unless ExistingOnly) the lock file; check IsOpen().
  explicit FileLock(const std::string& path, Open open = Open::CreateIfMissing);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool IsOpen() const { return fd_.Ok(); }
  // Blocks until the lock is held; false on an error.
  bool Lock(Mode mode);
  // False at once when another holder conflicts.
  bool TryLock(Mode mode);
  void Unlock();

  // Exclusive record lock over the whole file (an open-file-description lock). Unlike flock,
  // another process can test for it without taking it, so a probe never makes a taker fail.
  bool TryLockRecord();

  // Removes the file while this object holds its lock (any kind); lockers waiting on it then
  // move to a new file. False when the path no longer names this file or the unlink fails.
  bool RemoveWhileHeld();
  // True when some open file holds a record lock on the file at path (nothing is taken).
  static bool IsRecordLocked(const std::string& path);

  // Replaces the file's content with text (what the lock stands for); false on an error.
  bool Store(const std::string& text);
  // The file's content, at most 4096 bytes.
  std::string Content() const;

 private:
  // True when the path still names the open file.
  bool PathNamesFile() const;
  // Closes and opens the path again (creating it); false when it cannot be opened.
  bool Reopen();
  // Runs take() until the lock it took is on the file the path names.
  template <class Take>
  bool TakeOnCurrentFile(Take take);

  std::string path_;
  bool create_ = true;
  UniqueFd fd_;
};

}  // namespace platform
