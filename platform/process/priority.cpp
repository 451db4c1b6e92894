#include "platform/process/priority.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

constexpr int kHighestNice = -20;

// The threads of this process. On Linux the nice value belongs to each thread, not to the
// process, so each is asked for by its id.
std::vector<pid_t> Threads() {
  std::vector<pid_t> threads;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') threads.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
    ::closedir(dir);
  }
  return threads;
}

// A thread's nice value; false when it cannot be read (the thread has ended).
bool NiceOf(pid_t thread, int& nice) {
  errno = 0;
  nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  return errno == 0;
}

}  // namespace

RaisedPriority::RaisedPriority() {
  const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
  if (!NiceOf(self, normal_)) return;
  // The asking thread first: once it is refused, nothing is changed.
  std::vector<pid_t> threads = Threads();
  std::stable_partition(threads.begin(), threads.end(), [self](pid_t t) { return t == self; });
  for (pid_t thread : threads) {
    int nice = 0;
    if (!NiceOf(thread, nice)) continue;
    const int raised = std::max(kHighestNice, nice - kSteps);
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), raised) == 0) {
      before_[thread] = nice;
    } else if (thread == self) {
      return;
    }
  }
}

RaisedPriority::~RaisedPriority() {
  if (!Raised()) return;
  for (pid_t thread : Threads()) {
    const auto found = before_.find(thread);
    const int nice = found != before_.end() ? found->second : normal_;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice);
  }
}

}  // namespace platform
