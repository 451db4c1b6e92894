#include "zazodur/staging_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/files/output_file.h"
#include "platform/files/regular_file.h"
#include "platform/files/unique_fd.h"
#include "platform/files/write_behind.h"

namespace zazodur {

namespace {

using platform::UniqueFd;

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder below dir named part, made when it is missing; never through a symbolic link.
int OpenSubFolder(int dir, const std::string& part) {
  int fd = ::openat(dir, part.c_str(), kDirFlags);
  if (fd < 0 && errno == ENOENT && ::mkdirat(dir, part.c_str(), 0700) == 0)
    fd = ::openat(dir, part.c_str(), kDirFlags);
  return fd;
}

// Copies from into to and publishes it; on failure errno tells why, also after the working
// file has gone.
bool CopyAndPublish(int from, platform::OutputFile& to, const CopyBeat& keepGoing) {
  if (to.IsOpen() && platform::CopyInSteps(from, to.Descriptor(), keepGoing) && to.Publish())
    return true;
  const int error = errno != 0 ? errno : EIO;
  to.Discard();
  errno = error;
  return false;
}

}  // namespace

bool CopyIntoFolder(const std::string& folder, const std::vector<std::string>& below,
                    const std::string& source, const CopyBeat& keepGoing) {
  if (below.empty()) return false;
  UniqueFd dir(::open(folder.c_str(), kDirFlags));
  for (std::size_t i = 0; dir.Ok() && i + 1 < below.size(); ++i)
    dir.Reset(OpenSubFolder(dir.Get(), below[i]));
  if (!dir.Ok()) return false;

  // Not blocking on a FIFO: only a regular file is copied.
  UniqueFd from(platform::OpenRegularFile(source));
  if (!from.Ok()) return false;

  // The folder as reached through its descriptor, never again by the path's links. The copy
  // is synced before it takes its name: the burn reads it from the disk, and a write error the
  // copy's waits or the sync report fails it. A second copy to the same target replaces the
  // first.
  platform::OutputFile to("/proc/self/fd/" + std::to_string(dir.Get()) + "/" + below.back(),
                          platform::PublishAs::kReplace);
  return CopyAndPublish(from.Get(), to, keepGoing);
}

bool CopyWorkerFile(const std::string& source, const std::string& target, const CopyBeat& keepGoing) {
  UniqueFd from(platform::OpenRegularFile(source));
  if (!from.Ok()) return false;
  platform::OutputFile to(target, platform::PublishAs::kReplace);
  return CopyAndPublish(from.Get(), to, keepGoing);
}

}  // namespace zazodur
