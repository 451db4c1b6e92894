// For tests: slow media on the reading side. While a file name is held, every read of a file of
// that name waits until the test lets one more read through, so that a copy stands still midway
// for as long as the test needs. It stands in for the C library's read in the test program:
// include it in one source file of that program only.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace platform::fakes::slow_reads {

inline std::mutex mutex;
inline std::condition_variable changed;
inline std::string held;  // the name whose reads wait; empty: none
inline int allowed = 0;   // reads that may still pass

// Reads of files named `name` wait from now on; `reads` of them pass first.
inline void Hold(const std::string& name, int reads) {
  std::lock_guard<std::mutex> lock(mutex);
  held = name;
  allowed = reads;
}

// Every read passes again.
inline void Release() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    held.clear();
  }
  changed.notify_all();
}

inline bool Names(int fd, const std::string& name) {
  char path[4096];
  const ssize_t got = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  const std::string text = got > 0 ? std::string(path, static_cast<size_t>(got)) : "";
  return text.size() > name.size() && text.ends_with("/" + name);
}

}  // namespace platform::fakes::slow_reads

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  namespace slow = platform::fakes::slow_reads;
  {
    std::unique_lock<std::mutex> lock(slow::mutex);
    if (!slow::held.empty() && slow::Names(fd, slow::held)) {
      slow::changed.wait(lock, [] { return slow::held.empty() || slow::allowed > 0; });
      if (!slow::held.empty()) --slow::allowed;
    }
  }
  static auto next = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(::dlsym(RTLD_NEXT, "read"));
  return next(fd, buffer, count);
}
