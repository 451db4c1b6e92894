/*
 * Maps an object name to a lock file and holds an exclusive record lock on it for as long as the
 * PresenceLock lives. Acquiring tries the lock first and wraps it only on success; probing asks
 * about the record lock without taking it. Live presences are registered in a process-wide set, so
 * that their files can also be removed when destructors will not run.
 */
#include "platform/process/presence_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/places/places.h"

namespace platform {

std::string PresenceLock::LockPath(const std::string& folder, const std::string& name) {
  std::string file;
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    file.push_back(plain ? static_cast<char>(c) : '_');
  }
  // An empty name thus gives "_.lock", and ".." gives "_...lock".
  if (file.empty() || file == "." || file == "..") file = "_" + file;
  return folder + "/" + file + ".lock";
}

namespace {
// The presences this process holds, for RemoveFilesOfHeld. Never destroyed, so that a presence
// outliving the static objects still finds it.
struct HeldPresences {
  std::mutex mutex;
  std::set<FileLock*> locks;
};
HeldPresences& Held() {
  static HeldPresences* held = new HeldPresences;
  return *held;
}
}  // namespace

PresenceLock::PresenceLock(std::unique_ptr<FileLock> lock) : lock_(std::move(lock)) {
  std::lock_guard guard(Held().mutex);
  Held().locks.insert(lock_.get());
}

PresenceLock::~PresenceLock() {
  std::lock_guard guard(Held().mutex);
  // Erased under the mutex before lock_ is freed, so RemoveFilesOfHeld never meets a dangling
  // pointer; the file is removed while the lock is still held.
  Held().locks.erase(lock_.get());
  lock_->RemoveWhileHeld();
}

void PresenceLock::RemoveFilesOfHeld() {
  std::lock_guard guard(Held().mutex);
  for (FileLock* lock : Held().locks) lock->RemoveWhileHeld();
}

std::unique_ptr<PresenceLock> PresenceLock::TryAcquireIn(const std::string& folder,
                                                         const std::string& name) {
  auto lock = std::make_unique<FileLock>(LockPath(folder, name));
  if (!lock->TryLockRecord()) return nullptr;
  return std::unique_ptr<PresenceLock>(new PresenceLock(std::move(lock)));
}

bool PresenceLock::IsHeldIn(const std::string& folder, const std::string& name) {
  return FileLock::IsRecordLocked(LockPath(folder, name));
}

std::unique_ptr<PresenceLock> PresenceLock::TryAcquire(const std::string& name) {
  return TryAcquireIn(Places::Get().RuntimeFolder(), name);
}

bool PresenceLock::IsHeld(const std::string& name) {
  return IsHeldIn(Places::Get().RuntimeFolder(), name);
}

}  // namespace platform
