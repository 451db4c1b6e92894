/*
 * Ties names to files by identity: a name counts as a file only while its device and inode match a
 * struct stat, and RemoveIfStillNames and RemoveAtIfStillNames unlink only after that comparison.
 * RemoveIfAbandoned adds a non-blocking flock, so a writer must hold its lock for as long as its
 * output is to stay. It clears folders through EmptyFolderAt, which recurses by descriptor.
 * CountedName relies on FittedName to cut long stems.
 */
#include "platform/files/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/files/unique_fd.h"

namespace platform {

std::string FittedName(std::string_view text, std::size_t room) {
  if (text.size() <= room) return std::string(text);
  // Steps back over UTF-8 continuation bytes: "aé" (3 bytes) with room 2 would cut inside "é", so
  // end drops to 1 and gives "a".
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

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
}  // namespace

bool RemoveIfAbandoned(const std::string& path) {
  // O_NONBLOCK keeps a pipe at this name from blocking the open; O_NOFOLLOW makes a link fail with
  // ELOOP.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return errno == ENOENT || errno == ELOOP;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return false;
  // Another user's file under a name of ours is theirs: never touched.
  const bool ours = (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && st.st_uid == ::geteuid();
  if (!ours) return true;
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;  // its writer lives
  // fd keeps the lock until return, so it covers both the emptying and the unlink.
  if (S_ISDIR(st.st_mode)) EmptyFolderAt(fd.Get());
  if (NamesFileAt(AT_FDCWD, path, st))
    ::unlinkat(AT_FDCWD, path.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0);
  struct stat now {};
  // The name's present state decides, not unlinkat's result: a folder that could not be emptied
  // still matches and gives false.
  return ::lstat(path.c_str(), &now) != 0 ? errno == ENOENT
                                          : now.st_dev != st.st_dev || now.st_ino != st.st_ino;
}

void EmptyFolderAt(int dir) {
  // A fresh open of "." has its own read position, and closedir leaves the caller's dir open.
  UniqueFd copy(::openat(dir, ".", kFolderFlags));
  DIR* listing = copy ? ::fdopendir(copy.Get()) : nullptr;
  if (!listing) return;
  copy.Release();  // the listing owns it now
  // Names are gathered first, since removing entries during readdir could disturb the listing.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  for (const std::string& name : names) {
    // Without AT_REMOVEDIR this fails on a folder, which is then opened, emptied and removed
    // below.
    if (::unlinkat(dir, name.c_str(), 0) == 0) continue;
    UniqueFd sub(::openat(dir, name.c_str(), kFolderFlags));
    if (!sub) continue;
    EmptyFolderAt(sub.Get());
    ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
  }
}

std::string CountedName(const std::string& name, int n) {
  if (n <= 1) return name;
  size_t dot = name.find_last_of('.');
  // A leading dot starts no extension: ".profile" becomes ".profile (2)".
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  const std::string extension = name.substr(dot);
  const std::string counter = " (" + std::to_string(n) + ")";
  // For " (2)" and ".flac" room is 255 - 9 = 246; min stops the unsigned subtraction from
  // wrapping.
  const size_t room = kNameMax - std::min(kNameMax, counter.size() + extension.size());
  return FittedName(name.substr(0, dot), room) + counter + extension;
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
