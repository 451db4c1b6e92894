#include "platform/files/write_behind.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
// How long a non-blocking source is waited on before the copy asks whether more may come.
constexpr int kQuietMs = 50;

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

namespace {

// Reads what from has now, at most count bytes: their number, 0 at the end, -1 on a failure.
// A non-blocking source with nothing now is waited on until it has, or until no more may come.
ssize_t ReadSome(int from, char* buffer, size_t count, const CopySteps& steps) {
  for (;;) {
    const ssize_t n = ::read(from, buffer, count);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    pollfd ready{from, POLLIN, 0};
    const int polled = ::poll(&ready, 1, kQuietMs);
    if (polled < 0 && errno != EINTR) return -1;
    if (polled == 0 && !(steps.moreMayCome && steps.moreMayCome())) return 0;
  }
}

}  // namespace

bool CopyChunks(int from, const std::function<bool(std::string_view chunk)>& take,
                const CopySteps& steps) {
  std::vector<char> chunk(kCopyChunk);
  std::int64_t copied = 0;
  while (steps.limit < 0 || copied < steps.limit) {
    const std::int64_t left = steps.limit < 0 ? std::int64_t(chunk.size()) : steps.limit - copied;
    const ssize_t n = ReadSome(from, chunk.data(), size_t(std::min<std::int64_t>(left, chunk.size())), steps);
    if (n < 0) return false;
    if (n == 0) {
      if (steps.limit < 0) return true;
      errno = EIO;  // cut short: the rest would be a hole
      return false;
    }
    if (!take(std::string_view(chunk.data(), static_cast<size_t>(n)))) return false;
    copied += n;
    if (steps.keepGoing && !steps.keepGoing(copied)) return false;
  }
  return true;
}

bool CopyInSteps(int from, int to, const std::function<bool(int64_t copied)>& keepGoing) {
  WriteBehind behind(to);
  off_t written = 0;
  const auto write = [&](std::string_view chunk) {
    if (!WriteAll(to, chunk)) return false;
    written += static_cast<off_t>(chunk.size());
    return behind.Wrote(written);
  };
  return CopyChunks(from, write, {.keepGoing = keepGoing});
}

}  // namespace platform
