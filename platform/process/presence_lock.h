// Presence locks: "is that program (or window, or named mutex) there?" answered by a flock on a
// file named after the object in the runtime folder. The lock is held for the life of the object
// and dies with its process, so a crash never leaves a stale presence behind.
#pragma once

#include <memory>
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

class PresenceLock {
 public:
  // Takes the presence of `name` in the runtime folder; null when another process (or another
  // PresenceLock of this process) holds it. Released by the destructor, which removes the lock
  // file, or by process death, which leaves it (free) behind.
  static std::unique_ptr<PresenceLock> TryAcquire(const std::string& name);
  // Non-blocking probe: is the presence of `name` held by anybody?
  static bool IsHeld(const std::string& name);

  // The same, with the lock files in `folder` (for tests and callers with their own folder).
  static std::unique_ptr<PresenceLock> TryAcquireIn(const std::string& folder,
                                                    const std::string& name);
  static bool IsHeldIn(const std::string& folder, const std::string& name);

  // The lock file of `name` in `folder`; characters other than letters, digits, '-', '_' and
  // '.' become '_' so that any object name makes one plain file name.
  static std::string LockPath(const std::string& folder, const std::string& name);

  // For a process about to end at once (without destructors): removes the files of every
  // presence it holds. The presences stay held until the process is gone. Any thread.
  static void RemoveFilesOfHeld();

  ~PresenceLock();
  PresenceLock(const PresenceLock&) = delete;
  PresenceLock& operator=(const PresenceLock&) = delete;

 private:
  explicit PresenceLock(std::unique_ptr<FileLock> lock);
  std::unique_ptr<FileLock> lock_;
};

}  // namespace platform
