#include "platform/files/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/unique_fd.h"

namespace platform {

int OpenRegularFile(const std::string& path) {
  // Not blocking: opening a FIFO for reading would wait for a writer that may never come.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return -1;
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    fd.Reset();
    errno = EINVAL;
    return -1;
  }
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd.Release();
}

bool IsReadableRegularFile(const std::string& path) { return UniqueFd(OpenRegularFile(path)).Ok(); }

}  // namespace platform
