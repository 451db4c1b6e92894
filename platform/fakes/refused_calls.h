// For tests of the disks users keep music on: runs a body in a forked child whose system calls
// answer as such a disk does (FAT, exFAT and NTFS through FUSE, a share: no hard links, no rename
// flags, no chmod), or that is killed at a chosen call, as a writer killed between two steps.
// The filter is the kernel's (seccomp), so the code under test runs unchanged.
#pragma once

#include <functional>
#include <vector>

namespace platform::fakes {

struct RefusedCall {
  long number;           // SYS_linkat, SYS_renameat2, ...
  int error = 0;         // the errno it answers; 0: the child is killed at the call
  bool onlyFlagged = false;  // only calls with a flags argument (renameat2's fifth) not 0
};

// The calls of a disk without hard links, rename flags and modes.
std::vector<RefusedCall> FuseFatDisk();

// Answers of RunWithRefusedCalls besides the body's own.
inline constexpr int kKilledAtARefusal = -1;  // a refusal with error 0 killed the child
inline constexpr int kRefusalsUnavailable = -2;  // no child, or the kernel took no filter: skip
inline constexpr int kDiedOtherwise = -3;  // the child crashed or was killed by another signal

// Runs body in a forked child under the refusals and answers what it returned (0 to 255), or one
// of the answers above. body must not use gtest assertions: it reports through its answer.
int RunWithRefusedCalls(const std::vector<RefusedCall>& refused, const std::function<int()>& body);

}  // namespace platform::fakes
