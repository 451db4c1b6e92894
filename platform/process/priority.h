// A long job's claim on the processor: for its span every thread of the process, and each
// thread those start, runs at a lower nice value. Never a real-time scheduling class, which
// could starve the desktop and the sound. One at a time per thread that makes it.
#pragma once

#include <map>

#include <sys/types.h>

namespace platform {

class RaisedPriority {
 public:
  // How far below its nice value each thread is raised (within the system's -20).
  static constexpr int kSteps = 10;

  // Asks for the higher priority; a refusal (no right to it) leaves every thread as it was,
  // silently.
  RaisedPriority();
  // Each thread back to its nice value from before; threads started meanwhile to the process's.
  ~RaisedPriority();
  RaisedPriority(const RaisedPriority&) = delete;
  RaisedPriority& operator=(const RaisedPriority&) = delete;

  bool Raised() const { return !before_.empty(); }

 private:
  int normal_ = 0;                // the nice value of the thread that asked
  std::map<pid_t, int> before_;   // each raised thread's nice value before
};

}  // namespace platform
