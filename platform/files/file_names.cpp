#include "platform/files/file_names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

std::string FittedName(std::string_view text, std::size_t room) {
  if (text.size() <= room) return std::string(text);
  std::size_t end = room;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

bool NamesFileAt(int dir, const std::string& name, const struct stat& file) {
  struct stat byName {};
  return ::fstatat(dir, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
         byName.st_dev == file.st_dev && byName.st_ino == file.st_ino;
}

bool NameStillNames(const std::string& name, int fd) {
  struct stat byFd {};
  return ::fstat(fd, &byFd) == 0 && NamesFileAt(AT_FDCWD, name, byFd);
}

void RemoveAtIfStillNames(int dir, const std::string& name, const struct stat& file) {
  if (NamesFileAt(dir, name, file)) ::unlinkat(dir, name.c_str(), 0);
}

void RemoveIfStillNames(const std::string& name, const struct stat& file) {
  RemoveAtIfStillNames(AT_FDCWD, name, file);
}

void RemoveIfStillNames(const std::string& name, int fd) {
  struct stat byFd {};
  if (::fstat(fd, &byFd) == 0) RemoveIfStillNames(name, byFd);
}

bool RemoveIfAbandoned(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ELOOP;
  struct stat st {};
  bool gone = true;
  // Another user's file under a name of ours is theirs: never touched.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
    const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (abandoned) RemoveIfStillNames(path, st);
    gone = abandoned;
  }
  ::close(fd);
  return gone;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace platform
