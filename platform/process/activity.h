// Whether a process is working: what it has read and written so far, and whether one of its
// threads waits inside the kernel for a disk. A process that stands still in both is idle or
// stuck; one whose counts move, or that waits for a disk, is working, however slowly.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace platform {

struct ProcessActivity {
  bool known = false;          // the process exists and may be looked at
  std::uint64_t ioBytes = 0;   // bytes read and written by all its threads, by any call
  bool waitsForDisk = false;   // a thread is in uninterruptible sleep (disk I/O, a sync)
};

// A look at pid's activity now (not known for another user's process or one that is gone).
ProcessActivity LookAtProcess(pid_t pid);

}  // namespace platform
