#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {
int OpenLockFile(const std::string& path, bool create) {
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
}
}  // namespace

FileLock::FileLock(const std::string& path, Open open)
    : path_(path), create_(open == Open::CreateIfMissing), fd_(OpenLockFile(path, create_)) {}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {
int Operation(FileLock::Mode mode) { return mode == FileLock::Mode::Shared ? LOCK_SH : LOCK_EX; }

int FlockRetrying(int fd, int operation) {
  int result;
  do result = ::flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result;
}
}  // namespace

bool FileLock::PathNamesFile() const {
  struct stat mine {}, named {};
  return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
         mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

bool FileLock::Reopen() {
  if (fd_ >= 0) ::close(fd_);  // also drops the lock on the removed file
  fd_ = OpenLockFile(path_, create_);
  return fd_ >= 0;
}

// A lock taken on a file that its holder removed meanwhile guards nothing: the next locker
// makes a new file. So the lock is taken again until it is on the file the path names.
template <class Take>
bool FileLock::TakeOnCurrentFile(Take take) {
  for (;;) {
    if (fd_ < 0 || !take()) return false;
    if (PathNamesFile()) return true;
    if (!Reopen()) return false;
  }
}

bool FileLock::Lock(Mode mode) {
  return TakeOnCurrentFile([&] { return FlockRetrying(fd_, Operation(mode)) == 0; });
}

bool FileLock::TryLock(Mode mode) {
  return TakeOnCurrentFile([&] { return FlockRetrying(fd_, Operation(mode) | LOCK_NB) == 0; });
}

bool FileLock::RemoveWhileHeld() { return PathNamesFile() && ::unlink(path_.c_str()) == 0; }

void FileLock::Unlock() {
  if (fd_ >= 0) FlockRetrying(fd_, LOCK_UN);
}

namespace {
struct flock WholeFile(short type) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;  // start 0, length 0: the whole file, however long
  return region;
}
}  // namespace

bool FileLock::TryLockRecord() {
  return TakeOnCurrentFile([&] {
    struct flock region = WholeFile(F_WRLCK);
    return ::fcntl(fd_, F_OFD_SETLK, &region) == 0;
  });
}

bool FileLock::IsRecordLocked(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;  // nobody ever took it
  struct flock region = WholeFile(F_WRLCK);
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

}  // namespace platform
