#include "zazodur/staging_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/files/output_file.h"
#include "platform/files/regular_file.h"
#include "platform/files/write_behind.h"

namespace zazodur {

namespace {

// Owns one descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Get() const { return fd_; }
  bool Ok() const { return fd_ >= 0; }
  // Closes now; false when the close reports an error.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder below dir named part, made when it is missing; never through a symbolic link.
int OpenSubFolder(int dir, const std::string& part) {
  int fd = ::openat(dir, part.c_str(), kDirFlags);
  if (fd < 0 && errno == ENOENT && ::mkdirat(dir, part.c_str(), 0700) == 0)
    fd = ::openat(dir, part.c_str(), kDirFlags);
  return fd;
}

}  // namespace

bool CopyIntoFolder(const std::string& folder, const std::vector<std::string>& below,
                    const std::string& source, const CopyBeat& keepGoing) {
  if (below.empty()) return false;
  Fd dir(::open(folder.c_str(), kDirFlags));
  for (std::size_t i = 0; dir.Ok() && i + 1 < below.size(); ++i)
    dir.Reset(OpenSubFolder(dir.Get(), below[i]));
  if (!dir.Ok()) return false;

  // Not blocking on a FIFO: only a regular file is copied.
  Fd from(platform::OpenRegularFile(source));
  if (!from.Ok()) return false;

  // The folder as reached through its descriptor, never again by the path's links. The copy
  // is synced before it takes its name: the burn reads it from the disk, and a write error the
  // copy's waits or the sync report fails it. A second copy to the same target replaces the
  // first.
  platform::OutputFile to("/proc/self/fd/" + std::to_string(dir.Get()) + "/" + below.back(),
                          platform::PublishAs::kReplace);
  return to.IsOpen() && platform::CopyInSteps(from.Get(), to.Descriptor(), keepGoing) &&
         to.Publish();
}

bool CopyWorkerFile(const std::string& source, const std::string& target, const CopyBeat& keepGoing) {
  Fd from(platform::OpenRegularFile(source));
  if (!from.Ok()) return false;
  platform::OutputFile to(target, platform::PublishAs::kReplace);
  return to.IsOpen() && platform::CopyInSteps(from.Get(), to.Descriptor(), keepGoing) &&
         to.Publish();
}

}  // namespace zazodur
