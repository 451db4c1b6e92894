/*
 * Runs a body in a forked child and hands its result back as the exit status. A child of root
 * first gives the folder away and drops its rights; the parent only waits and reads the status.
 */
#include "platform/fakes/unprivileged_child.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace platform::fakes {
namespace {

constexpr int kCouldNotDropRoot = 255;

// The order matters: ownership, groups and gid need root, so setuid comes last. lchown changes a
// link itself, not the file it points to.
bool BecomeNobody(const std::string& folder) {
  const passwd* nobody = ::getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  std::error_code error;
  if (::chown(folder.c_str(), uid, gid) != 0) return false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (::lchown(entry.path().c_str(), uid, gid) != 0) return false;
  if (error) return false;
  // The folder's parents must let nobody through (a scratch folder sits in /tmp or $TMPDIR).
  return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
         ::access(folder.c_str(), X_OK) == 0;
}

}  // namespace

int RunUnprivileged(const std::string& folder, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  // The child leaves by _exit, so exit handlers and buffered output copied from the parent do not
  // run or appear twice.
  if (child == 0) {
    if (::geteuid() == 0 && !BecomeNobody(folder)) ::_exit(kCouldNotDropRoot);
    ::_exit(body() & 0xff);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  const int answer = WEXITSTATUS(status);
  return answer == kCouldNotDropRoot ? -1 : answer;
}

}  // namespace platform::fakes
