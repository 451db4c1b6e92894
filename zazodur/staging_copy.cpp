#include "zazodur/staging_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>

#include "platform/files/file_names.h"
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

// A new, empty temporary file in dir; its name goes to name.
int CreateTemporary(int dir, std::string& name) {
  static std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = ".tg-staging-" + std::to_string(random());
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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

  std::string temporary;
  Fd to(CreateTemporary(dir.Get(), temporary));
  if (!to.Ok()) return false;
  // The folder as reached through its descriptor, never again by the path's links.
  const std::string here = "/proc/self/fd/" + std::to_string(dir.Get()) + "/";
  // Synced before it takes its name: the burn reads it from the disk, and a write error the
  // copy's waits or this sync report fails it. The name is given through the descriptor (a
  // second copy to the same target replaces the first).
  bool whole = platform::CopyInSteps(from.Get(), to.Get(), keepGoing) && ::fsync(to.Get()) == 0 &&
               platform::NameOpenFileReplacing(to.Get(), here + temporary, here + below.back());
  platform::RemoveIfStillNames(here + temporary, to.Get());
  whole = to.Close() && whole;  // a full disk may show only at the close
  return whole;
}

bool CopyWorkerFile(const std::string& source, const std::string& target, const CopyBeat& keepGoing) {
  Fd from(platform::OpenRegularFile(source));
  if (!from.Ok()) return false;
  ::unlink(target.c_str());
  Fd to(platform::CreateNewFile(target, 0600));
  if (!to.Ok()) return false;
  bool whole = platform::CopyInSteps(from.Get(), to.Get(), keepGoing) && ::fsync(to.Get()) == 0;
  // A job that took over meanwhile may have made a file of its own under the name.
  const bool ours = platform::NameStillNames(target, to.Get());
  whole = to.Close() && whole;
  if (!whole && ours) ::unlink(target.c_str());
  return whole;
}

}  // namespace zazodur
