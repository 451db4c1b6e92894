// Starting programs with an argument vector (never through a shell) and reaping them.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct SpawnRequest {
  std::string program;            // a path, or a bare name looked up in PATH
  std::vector<std::string> arguments;  // argv[1..]
  std::string workingFolder;      // empty: the current one
  bool detached = false;          // in a session of its own, no controlling terminal
  int standardOutput = -1;        // a descriptor the child writes its output to; -1: ours
};

// The child's process id, or -1 when it could not be started. The child gets descriptors 0-2
// only, whatever else this process holds open. Thread-safe.
pid_t SpawnProcess(const SpawnRequest& request);

// Collects every child started here that has ended, without waiting. Thread-safe.
void ReapChildren();

// True while a child started here has not ended (reaps it when it has).
bool ChildRunning(pid_t pid);

// How a child started here ended: its exit code, or 128 + the signal that ended it; nullopt
// while it runs, or when it is not ours. Answers once per child (its record is then dropped).
std::optional<int> ChildExitCode(pid_t pid);

// Ends a child started here: asks it to terminate, and kills it when it is still there after
// graceMs; reaps it. Another process id is left alone. Blocks the caller up to graceMs.
void EndChild(pid_t pid, int graceMs = 2000);

}  // namespace platform
