#include "platform/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::vector<std::string> SplitLines(std::string_view text) {
  // Each line is cut out whole: lists of thousands of lines are read at every start.
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = std::min(text.find_first_of("\r\n"), text.size());
    lines.emplace_back(text.substr(0, end));  // a last line without line end is kept
    if (end == text.size()) break;
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return lines;
}

std::optional<std::string> ReadFile(const std::string& path) {
  // Opened without waiting, so that a FIFO or a device under the name never holds the program;
  // only a plain file holds text to read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return bytes;
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
  auto bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  return SplitLines(*bytes);
}

namespace {
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}
}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  ReplacementFile file(path);
  return file.IsOpen() && WriteAll(file.Descriptor(), bytes) && file.Commit();
}

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kRandomPart = 6;  // the XXXXXX of mkstemp
constexpr size_t kNameMax = 255;   // bytes of one name on the file systems here

// "<path>.tmp-" with the file's name shortened (never inside a character) so that the whole
// temporary name still fits: a file whose own name is already long can be written too.
std::string TemporaryPrefix(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t room = kNameMax - kTemporaryMark.size() - kRandomPart;
  size_t end = path.size();
  if (end - nameStart > room) {
    end = nameStart + room;
    while (end > nameStart && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) --end;
  }
  return path.substr(0, end) + std::string(kTemporaryMark);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the name is still the file behind fd (a cleaner may have removed it in between).
bool NameStillNames(const std::string& name, int fd) {
  struct stat byName {}, byFd {};
  return ::lstat(name.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && SameFile(byName, byFd);
}

// Locked at once, so only the moment between making and locking is open to a cleaner; the
// name check catches that moment and makes another.
int MakeLockedTemporary(std::string& temp, const std::string& path) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    temp = TemporaryPrefix(path) + std::string(kRandomPart, 'X');
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX) == 0 && NameStillNames(temp, fd)) return fd;
    ::close(fd);
  }
  return -1;
}

void RemoveIfStale(const std::string& candidate) {
  int fd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
               ::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameStillNames(candidate, fd);
  if (stale) ::unlink(candidate.c_str());
  ::close(fd);
}

}  // namespace

void RemoveStaleTemporaries(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string prefix =
      TemporaryPrefix(path).substr(slash == std::string::npos ? 0 : slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> candidates;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.size() == prefix.size() + kRandomPart && name.substr(0, prefix.size()) == prefix)
      candidates.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : candidates)
    RemoveIfStale(slash == std::string::npos ? name : folder + name);
}

ReplacementFile::ReplacementFile(std::string path) : path_(std::move(path)) {
  RemoveStaleTemporaries(path_);
  fd_ = MakeLockedTemporary(temp_, path_);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ < 0) return;
  ::unlink(temp_.c_str());
  ::close(fd_);
}

bool ReplacementFile::Commit() {
  if (fd_ < 0) return false;
  // The copy keeps the lock until the rename, so nobody takes the file for stale before it has
  // its name; closing the writer's descriptor still reports a late write error.
  int keep = ::dup(fd_);
  bool ok = keep >= 0 && ::fsync(fd_) == 0;
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  ok = ok && ::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  if (keep >= 0) ::close(keep);
  return ok;
}

}  // namespace platform
