#include "platform/files/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_names.h"
#include "platform/files/regular_file.h"

namespace platform {

namespace {

// Calls line(start, end) for each line of the text, in order. Both line-end bytes are found
// with memchr, each search reused until the line end it found is passed: lists of thousands of
// lines are read at every start, and one line may be megabytes long.
template <typename Line>
void ForEachLine(std::string_view text, Line line) {
  const size_t size = text.size();
  if (size == 0) return;
  auto find = [&text, size](size_t from, char c) {
    const void* found = std::memchr(text.data() + from, c, size - from);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : size;
  };
  size_t at = 0, lf = find(0, '\n'), cr = find(0, '\r');
  while (at < size) {
    if (lf < at) lf = find(at, '\n');
    if (cr < at) cr = find(at, '\r');
    const size_t end = std::min(lf, cr);
    line(at, end);  // a last line without line end is kept
    if (end == size) break;
    const bool crlf = text[end] == '\r' && end + 1 < size && text[end + 1] == '\n';
    at = end + (crlf ? 2 : 1);
  }
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  ForEachLine(text, [&](size_t start, size_t end) { lines.emplace_back(text.substr(start, end - start)); });
  return lines;
}

std::vector<std::string> SplitOwnedLines(std::string&& text) {
  std::vector<std::pair<size_t, size_t>> spans;
  ForEachLine(text, [&spans](size_t start, size_t end) { spans.emplace_back(start, end); });
  std::vector<std::string> lines;
  lines.reserve(spans.size());
  for (size_t i = 0; i + 1 < spans.size(); ++i)
    lines.emplace_back(text, spans[i].first, spans[i].second - spans[i].first);
  if (!spans.empty()) {
    // The last line keeps the text's own buffer: a file of one huge line is held once.
    text.resize(spans.back().second);
    text.erase(0, spans.back().first);
    lines.push_back(std::move(text));
  }
  return lines;
}

std::optional<std::string> ReadFile(const std::string& path) {
  // Only a plain file holds text to read: a FIFO or a device under the name never holds the
  // program.
  const int fd = OpenRegularFile(path);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  // Room for the whole file at once: growing by doubling would hold up to three times a large
  // file at the peak.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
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
  return SplitOwnedLines(std::move(*bytes));
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  ReplacementFile file(path);
  return file.IsOpen() && WriteAll(file.Descriptor(), bytes) && file.Commit();
}

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kRandomPart = 6;  // the XXXXXX of mkstemp

// "<path>.tmp-" with the file's name shortened (never inside a character) so that the whole
// temporary name still fits: a file whose own name is already long can be written too.
std::string TemporaryPrefix(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t room = kNameMax - kTemporaryMark.size() - kRandomPart;
  return path.substr(0, nameStart) + FittedName(std::string_view(path).substr(nameStart), room) +
         std::string(kTemporaryMark);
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
    RemoveIfAbandoned(slash == std::string::npos ? name : folder + name);
}

ReplacementFile::ReplacementFile(std::string path) : path_(std::move(path)) {
  RemoveStaleTemporaries(path_);
  fd_ = MakeLockedTemporary(temp_, path_);
}

ReplacementFile::~ReplacementFile() {
  if (fd_ < 0) return;
  RemoveIfStillNames(temp_, fd_);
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
  // In a folder others may write into, the temporary's name can be taken over while it syncs:
  // only the file written here is renamed into place.
  ok = ok && NameStillNames(temp_, keep) && ::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok && keep >= 0) RemoveIfStillNames(temp_, keep);
  if (keep >= 0) ::close(keep);
  return ok;
}

}  // namespace platform
