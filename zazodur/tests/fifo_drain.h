// A test's reader of a FIFO that a burn writes into (libburn's "stdio:" pseudo-drive), as slow
// as a writer that takes its time, so that the burn lasts while the test acts.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/unique_fd.h"

namespace fixtures {

// Drains a FIFO that a burn writes into, at most bytesPerSecond (0: as fast as it comes), into
// a file; every writer that opens it in turn is drained, until the object goes.
class FifoDrain {
 public:
  FifoDrain(std::string fifo, std::string out, std::size_t bytesPerSecond)
      : thread_([this, fifo, out, bytesPerSecond] { Run(fifo, out, bytesPerSecond); }) {}
  ~FifoDrain() {
    stop_ = true;
    thread_.join();
  }
  std::size_t Bytes() const { return bytes_; }
  bool WriterOpen() const { return writerOpen_; }

 private:
  void Run(const std::string& fifo, const std::string& out, std::size_t bytesPerSecond) {
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(64 * 1024);
    const auto start = std::chrono::steady_clock::now();
    while (!stop_) {
      const platform::UniqueFd fd(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      if (!fd) return;
      for (bool open = true; open && !stop_;) {
        pollfd p{fd.Get(), POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::read(fd.Get(), chunk.data(), chunk.size());
        if (n > 0) {
          writerOpen_ = true;
          file.write(chunk.data(), n);
          bytes_ += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EAGAIN) {
          open = false;  // the writer closed: wait for the next one
          writerOpen_ = false;
        }
        if (bytesPerSecond > 0)
          std::this_thread::sleep_until(
              start + std::chrono::microseconds(bytes_ * 1000000 / bytesPerSecond));
      }
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<bool> writerOpen_{false};
  std::atomic<std::size_t> bytes_{0};
  std::thread thread_;
};

}  // namespace fixtures
