/*
 * Starts programs with posix_spawn and keeps track of them until they end. SpawnProcess records a
 * child's id in children; ReapChildren polls those ids without blocking and moves a finished one's
 * result to endings, where ChildExitCode takes it out. ChildRunning and ChildExitCode reap first,
 * and EndChild is built on ChildRunning. One mutex guards both containers; it is not recursive, so
 * ReapChildren must be called before taking it.
 */
#include "platform/process/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>

extern char** environ;

namespace platform {
namespace {

std::mutex childrenMutex;
std::set<pid_t> children;  // only our own: waitpid(-1) would take other owners' children
std::map<pid_t, int> endings;  // how reaped children ended, until asked; kept to a few
constexpr size_t kEndingsKept = 64;

// An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
int Ending(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

pid_t SpawnProcess(const SpawnRequest& request) {
  std::vector<std::string> argv{request.program};
  argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> pointers;
  // The pointers lead into argv's own strings, so argv must be complete before this and stay
  // unchanged until the spawn.
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (request.detached) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The child would otherwise inherit this process's blocked and ignored signals, and could miss
  // the SIGTERM that EndChild sends.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  if (!request.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
  // File actions run in the order added: this copy must precede the closing below, which would
  // take the source descriptor away.
  if (request.standardOutput >= 0)
    posix_spawn_file_actions_adddup2(&actions, request.standardOutput, STDOUT_FILENO);
  // A descriptor that another thread or a library opened without close-on-exec (a pipe, a
  // lock file) must not live on in the child, where it can hold a reader or a lock for good.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  pid_t pid = -1;
  bool searchPath = request.program.find('/') == std::string::npos;
  int result = searchPath
                   ? posix_spawnp(&pid, request.program.c_str(), &actions, &attributes,
                                  pointers.data(), environ)
                   : posix_spawn(&pid, request.program.c_str(), &actions, &attributes,
                                 pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return -1;
  std::lock_guard<std::mutex> lock(childrenMutex);
  children.insert(pid);
  return pid;
}

void ReapChildren() {
  std::lock_guard<std::mutex> lock(childrenMutex);
  for (auto it = children.begin(); it != children.end();) {
    int status = 0;
    pid_t done = ::waitpid(*it, &status, WNOHANG);
    if (done == *it) {
      if (endings.size() >= kEndingsKept) endings.erase(endings.begin());
      endings[done] = Ending(status);
    }
    // waitpid gives 0 for a child still running, which stays; a failed call drops the id without
    // an ending.
    it = (done == *it || done < 0) ? children.erase(it) : std::next(it);
  }
}

std::optional<int> ChildExitCode(pid_t pid) {
  ReapChildren();
  std::lock_guard<std::mutex> lock(childrenMutex);
  auto found = endings.find(pid);
  if (found == endings.end()) return std::nullopt;
  int code = found->second;
  endings.erase(found);
  return code;
}

bool ChildRunning(pid_t pid) {
  ReapChildren();
  std::lock_guard<std::mutex> lock(childrenMutex);
  return children.count(pid) != 0;
}

void EndChild(pid_t pid, int graceMs) {
  // kill with 0 or a negative id would signal whole groups of processes.
  if (pid <= 0 || !ChildRunning(pid)) return;
  ::kill(pid, SIGTERM);
  for (int waited = 0; waited < graceMs && ChildRunning(pid); waited += 10) ::usleep(10000);
  if (!ChildRunning(pid)) return;
  ::kill(pid, SIGKILL);
  while (ChildRunning(pid)) ::usleep(1000);
}

}  // namespace platform
