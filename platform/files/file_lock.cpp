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
  return fd_.Get() >= 0 && ::fstat(fd_.Get(), &mine) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
         mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

bool FileLock::Reopen() {
  fd_.Reset();  // also drops the lock on the removed file
  fd_.Reset(OpenLockFile(path_, create_));
  return fd_.Ok();
}

// A lock taken on a file that its holder removed meanwhile guards nothing: the next locker
// makes a new file. So the lock is taken again until it is on the file the path names.
template <class Take>
bool FileLock::TakeOnCurrentFile(Take take) {
  for (;;) {
    if (fd_.Get() < 0 || !take()) return false;
    if (PathNamesFile()) return true;
    if (!Reopen()) return false;
  }
}

bool FileLock::Lock(Mode mode) {
  return TakeOnCurrentFile([&] { return FlockRetrying(fd_.Get(), Operation(mode)) == 0; });
}

bool FileLock::TryLock(Mode mode) {
  return TakeOnCurrentFile([&] { return FlockRetrying(fd_.Get(), Operation(mode) | LOCK_NB) == 0; });
}

bool FileLock::RemoveWhileHeld() { return PathNamesFile() && ::unlink(path_.c_str()) == 0; }

void FileLock::Unlock() {
  if (fd_.Get() >= 0) FlockRetrying(fd_.Get(), LOCK_UN);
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
    return ::fcntl(fd_.Get(), F_OFD_SETLK, &region) == 0;
  });
}

bool FileLock::IsRecordLocked(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return false;  // nobody ever took it
  struct flock region = WholeFile(F_WRLCK);
  return ::fcntl(fd.Get(), F_OFD_GETLK, &region) == 0 && region.l_type != F_UNLCK;
}

bool FileLock::Store(const std::string& text) {
  return fd_.Get() >= 0 && ::ftruncate(fd_.Get(), 0) == 0 &&
         ::pwrite(fd_.Get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

std::string FileLock::Content() const {
  char buffer[4096];
  const ssize_t n = fd_.Get() >= 0 ? ::pread(fd_.Get(), buffer, sizeof buffer, 0) : -1;
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace platform
