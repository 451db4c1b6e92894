/*
 * Offers two separate kinds of lock on a file: flock, shared or exclusive, and a record lock that
 * can be asked about without being taken. Presence locks use the record lock: a name becomes a
 * file in a folder, and whoever holds the lock on that file is present. The lock lives as long as
 * the open descriptor, so a PresenceLock only has to keep its FileLock. When the file can't be
 * opened, fd_ stays negative and later calls fail or do nothing.
 */
#include "platform/presence_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/places.h"

namespace platform {

// O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise hold the
// lock on after this object is gone. O_NOFOLLOW makes the open fail when the last part of the path
// is a symbolic link.
FileLock::FileLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {
int Operation(FileLock::Mode mode) { return mode == FileLock::Mode::Shared ? LOCK_SH : LOCK_EX; }

// A signal handler can interrupt a waiting flock, which is no answer about the lock, so the call
// is repeated. Other errors, a conflict under LOCK_NB included, go back to the caller.
int FlockRetrying(int fd, int operation) {
  int result;
  do result = ::flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result;
}
}  // namespace

bool FileLock::Lock(Mode mode) { return fd_ >= 0 && FlockRetrying(fd_, Operation(mode)) == 0; }

bool FileLock::TryLock(Mode mode) {
  return fd_ >= 0 && FlockRetrying(fd_, Operation(mode) | LOCK_NB) == 0;
}

void FileLock::Unlock() {
  if (fd_ >= 0) FlockRetrying(fd_, LOCK_UN);
}

namespace {
struct flock WholeFile(short type) {
  // The zeroed structure matters beyond the range: the open-file-description commands demand that
  // l_pid is 0.
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;  // start 0, length 0: the whole file, however long
  return region;
}
}  // namespace

bool FileLock::TryLockRecord() {
  if (fd_ < 0) return false;
  struct flock region = WholeFile(F_WRLCK);
  return ::fcntl(fd_, F_OFD_SETLK, &region) == 0;
}

bool FileLock::IsRecordLocked(const std::string& path) {
  // Without O_CREAT a mere question leaves no lock file behind.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;  // nobody ever took it
  struct flock region = WholeFile(F_WRLCK);
  // The kernel overwrites region with a conflicting lock or sets its type to F_UNLCK. Asking for a
  // write lock makes shared and exclusive record locks both count as conflicts.
  bool locked = ::fcntl(fd, F_OFD_GETLK, &region) == 0 && region.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

bool FileLock::Store(const std::string& text) {
  return fd_ >= 0 && ::ftruncate(fd_, 0) == 0 &&
         ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

std::string FileLock::Content() const {
  char buffer[4096];
  const ssize_t n = fd_ >= 0 ? ::pread(fd_, buffer, sizeof buffer, 0) : -1;
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string PresenceLock::LockPath(const std::string& folder, const std::string& name) {
  std::string file;
  // Works byte by byte, so a letter of two bytes in UTF-8 becomes "__", and "a/b" becomes "a_b".
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    file.push_back(plain ? static_cast<char>(c) : '_');
  }
  if (file.empty() || file == "." || file == "..") file = "_" + file;
  return folder + "/" + file + ".lock";
}

std::unique_ptr<PresenceLock> PresenceLock::TryAcquireIn(const std::string& folder,
                                                         const std::string& name) {
  auto lock = std::make_unique<FileLock>(LockPath(folder, name));
  // Null also covers a lock file that could not be opened, not just a presence held by somebody
  // else.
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
