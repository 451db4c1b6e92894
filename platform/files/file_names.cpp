#include "platform/files/file_names.h"

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string FittedName(std::string_view text, std::size_t room) {
  if (text.size() <= room) return std::string(text);
  std::size_t end = room;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

bool NameStillNames(const std::string& name, int fd) {
  struct stat byName {}, byFd {};
  return ::lstat(name.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 &&
         byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

bool SyncFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

bool RemoveIfAbandoned(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ELOOP;
  struct stat st {};
  bool gone = true;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (abandoned && NameStillNames(path, fd)) ::unlink(path.c_str());
    gone = abandoned;
  }
  ::close(fd);
  return gone;
}

int CreateNewFile(const std::string& path, unsigned mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// linkat rather than a rename: a rename goes by the working name, which another user of a
// shared folder may have swapped for a link of theirs during the long sync before it.
bool NameOpenFile(int fd, const std::string& working, const std::string& final) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, final.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST || !NameStillNames(working, fd)) return false;
  if (::renameat2(AT_FDCWD, working.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) != 0)
    return false;
  if (NameStillNames(final, fd)) return true;
  ::unlink(final.c_str());  // swapped in between the check and the rename: not ours to keep
  return false;
}

bool NameOpenFileReplacing(int fd, const std::string& working, const std::string& final) {
  struct stat st {};
  if (::lstat(final.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !NameStillNames(final, fd))
    ::unlink(final.c_str());
  return NameOpenFile(fd, working, final);
}

void RemoveIfStillNames(const std::string& name, int fd) {
  if (NameStillNames(name, fd)) ::unlink(name.c_str());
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
