#include "platform/files/write_behind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/files/file_names.h"

namespace platform {

namespace {

constexpr unsigned kWaitWhole =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
// A read on a share at 150 kB/s takes under two seconds per chunk.
constexpr size_t kCopyChunk = size_t{256} << 10;

// A file system without ranged writeback answers with one of these; its data then waits for
// the final sync, which reports any failure.
bool Unsupported(int error) { return error == EINVAL || error == ESPIPE || error == ENOSYS; }

// 0, or the write error a ranged call reported.
int RangeError(int fd, off_t from, off_t bytes, unsigned flags) {
  if (::sync_file_range(fd, from, bytes, flags) == 0 || Unsupported(errno)) return 0;
  return errno;
}

}  // namespace

bool WriteBehind::Wrote(off_t written) {
  while (error_ == 0 && written - started_ >= kStep) {
    error_ = RangeError(fd_, started_, kStep, SYNC_FILE_RANGE_WRITE);
    if (error_ == 0 && waited_ < started_)
      error_ = RangeError(fd_, waited_, started_ - waited_, kWaitWhole);
    waited_ = started_;
    started_ += kStep;
  }
  errno = error_;
  return error_ == 0;
}

bool WriteBehind::Finish(const std::function<void()>& between) {
  if (error_ == 0 && !SyncInSteps(fd_, between)) error_ = errno != 0 ? errno : EIO;
  errno = error_;
  return error_ == 0;
}

bool SyncInSteps(int fd, const std::function<void()>& between) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  for (off_t at = 0; at < st.st_size; at += WriteBehind::kStep) {
    if (const int error = RangeError(fd, at, WriteBehind::kStep, kWaitWhole); error != 0) {
      errno = error;
      return false;
    }
    if (between) between();
  }
  return ::fsync(fd) == 0;
}

bool CopyInSteps(int from, int to, const std::function<bool(int64_t copied)>& keepGoing) {
  std::vector<char> chunk(kCopyChunk);
  WriteBehind behind(to);
  off_t written = 0;
  for (;;) {
    const ssize_t n = ::read(from, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, std::string_view(chunk.data(), static_cast<size_t>(n)))) return false;
    written += n;
    if (!behind.Wrote(written)) return false;
    if (keepGoing && !keepGoing(written)) return false;
  }
}

}  // namespace platform
