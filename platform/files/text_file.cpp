#include "platform/files/text_file.h"

#include <algorithm>
#include <climits>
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
#include "platform/files/unique_fd.h"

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
  const UniqueFd fd(OpenRegularFile(path));
  if (!fd) return std::nullopt;
  std::string bytes;
  // Room for the whole file at once: growing by doubling would hold up to three times a large
  // file at the peak.
  struct stat st {};
  if (::fstat(fd.Get(), &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return std::nullopt;
    }
  }
  return bytes;
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
  auto bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  return SplitOwnedLines(std::move(*bytes));
}

namespace {

constexpr int kLinkHops = 8;

// The file a save replaces: at the end of the links the user put at the name (each link's
// target taken in the link's own folder); another user's link is never followed.
std::string SavedFile(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < kLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != ::geteuid())
      return at;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return at;
    target.resize(static_cast<size_t>(n));
    const size_t slash = at.find_last_of('/');
    at = target.front() == '/' || slash == std::string::npos ? target : at.substr(0, slash + 1) + target;
  }
  return at;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes, FileFailure* failure) {
  OutputFile file(SavedFile(path), PublishAs::kReplace);
  bool saved = file.IsOpen();
  if (saved) {
    file.Write(bytes);  // a failed write is told by the publish
    saved = file.Publish();
  }
  if (!saved && failure) *failure = file.Failure();
  return saved;
}

}  // namespace platform
