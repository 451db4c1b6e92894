/*
 * Helpers for writers: cutting a name to length, matching a name to an open file, and writing a
 * buffer whole.
 */
#include "platform/file_names.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string FittedName(std::string_view text, std::size_t room) {
  if (text.size() <= room) return std::string(text);
  // With "aé" (three bytes) and room 2, text[2] is a continuation byte, so end steps back to 1 and
  // "a" remains.
  std::size_t end = room;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

bool NameStillNames(const std::string& name, int fd) {
  struct stat byName {}, byFd {};
  // lstat does not follow links, so a link to the same file does not count.
  return ::lstat(name.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 &&
         byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the buffer; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace platform
