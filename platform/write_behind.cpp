#include "platform/write_behind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/file_names.h"

namespace platform {

namespace {

constexpr unsigned kWaitWhole =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
// A read on a share at 150 kB/s takes under two seconds per chunk.
constexpr size_t kCopyChunk = size_t{256} << 10;

}  // namespace

// A file system without ranged writeback answers the calls with an error; its data then waits
// for the final sync as before, which reports any failure.
void WriteBehind::Wrote(off_t written) {
  while (written - started_ >= kStep) {
    ::sync_file_range(fd_, started_, kStep, SYNC_FILE_RANGE_WRITE);
    if (waited_ < started_) ::sync_file_range(fd_, waited_, started_ - waited_, kWaitWhole);
    waited_ = started_;
    started_ += kStep;
  }
}

bool SyncInSteps(int fd, const std::function<void()>& between) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  for (off_t at = 0; at < st.st_size; at += WriteBehind::kStep) {
    if (::sync_file_range(fd, at, WriteBehind::kStep, kWaitWhole) != 0 && errno != EINVAL &&
        errno != ESPIPE && errno != ENOSYS)
      return false;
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
    behind.Wrote(written);
    if (keepGoing && !keepGoing(written)) return false;
  }
}

}  // namespace platform
