// platform/files/unique_fd.h: the one owner of a file descriptor. Every descriptor the system
// opens is held by a UniqueFd, so no path forgets a close and a close error can be checked.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  int Get() const { return fd_; }
  bool Ok() const { return fd_ >= 0; }
  explicit operator bool() const { return Ok(); }

  // Closes the held descriptor (its close error is not wanted here) and holds fd.
  void Reset(int fd = -1) {
    if (fd_ >= 0) {
      const int saved = errno;
      ::close(fd_);
      errno = saved;
    }
    fd_ = fd;
  }
  // Gives the descriptor up to the caller, who then owns it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now: 0, or the errno the close gave (a share may report a failed write only here).
  int Close() {
    const int fd = Release();
    if (fd < 0 || ::close(fd) == 0) return 0;
    return errno;
  }

 private:
  int fd_ = -1;
};

}  // namespace platform
