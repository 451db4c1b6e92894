// Presence locks: "is that program (or window, or named mutex) there?" answered by a flock on a
// file named after the object in the runtime folder. The lock is held for the life of the object
// and dies with its process, so a crash never leaves a stale presence behind.
#pragma once

#include <memory>
#include <string>

namespace platform {

// A flock'd file. Locks belong to this open file, so two FileLocks on one path conflict even
// inside one process. The file itself is never deleted (deleting would race with lockers).
class FileLock {
 public:
  enum class Mode { Shared, Exclusive };
  // Opens (creating, mode 0600) the lock file; check IsOpen().
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Blocks until the lock is held; false on an error.
  bool Lock(Mode mode);
  // False at once when another holder conflicts.
  bool TryLock(Mode mode);
  void Unlock();

  // Exclusive record lock over the whole file (an open-file-description lock). Unlike flock,
  // another process can test for it without taking it, so a probe never makes a taker fail.
  bool TryLockRecord();
  // True when some open file holds a record lock on the file at path (nothing is taken).
  static bool IsRecordLocked(const std::string& path);

  // Replaces the file's content with text (what the lock stands for); false on an error.
  bool Store(const std::string& text);
  // The file's content, at most 4096 bytes.
  std::string Content() const;

 private:
  int fd_ = -1;
};

class PresenceLock {
 public:
  // Takes the presence of `name` in the runtime folder; null when another process (or another
  // PresenceLock of this process) holds it. Released by the destructor or by process death.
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

 private:
  explicit PresenceLock(std::unique_ptr<FileLock> lock) : lock_(std::move(lock)) {}
  std::unique_ptr<FileLock> lock_;
};

}  // namespace platform
