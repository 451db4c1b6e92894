// Presence locks: "is that program (or window, or named mutex) there?" answered by a flock on a
// file named after the object in the runtime folder. The lock is held for the life of the object
// and dies with its process, so a crash never leaves a stale presence behind.
#pragma once

#include <memory>
#include <string>

#include "platform/files/file_lock.h"

namespace platform {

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
