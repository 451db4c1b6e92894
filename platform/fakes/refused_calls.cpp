/*
 * Runs a function in a forked child under a seccomp filter and turns the way the child ends into
 * an int. The filter cannot be taken off again, so the fork keeps it out of the calling process.
 * What the body changes in memory is lost with the child; only the low byte of its result comes
 * back.
 */
#include "platform/fakes/refused_calls.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <vector>

namespace platform::fakes {
namespace {

// The child's exit code when Install fails, so a body must not return it itself.
constexpr int kNoFilter = 254;

sock_filter Statement(unsigned short code, unsigned k) { return BPF_STMT(code, k); }
sock_filter Jump(unsigned short code, unsigned k, unsigned char yes, unsigned char no) {
  return BPF_JUMP(code, k, yes, no);
}

// One check per refusal: the call's number, then (for flagged ones) its fifth argument.
bool Install(const std::vector<RefusedCall>& refused) {
  constexpr unsigned kNumber = offsetof(seccomp_data, nr);
  constexpr unsigned kFlags = offsetof(seccomp_data, args) + 4 * sizeof(__u64);
  std::vector<sock_filter> program;
  for (const RefusedCall& call : refused) {
    const unsigned answer =
        call.error == 0 ? SECCOMP_RET_KILL_PROCESS : (SECCOMP_RET_ERRNO | (call.error & 0xffff));
    // Loaded anew for each check, since a flagged one may have left the argument in the
    // accumulator.
    program.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, kNumber));
    if (call.onlyFlagged) {
      // Jumps count instructions to skip: any other call skips 3, past load, test and return, to
      // the next check.
      program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call.number), 0, 3));
      program.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, kFlags));
      program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0));  // no flags: allowed
    } else {
      program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call.number), 0, 1));
    }
    program.push_back(Statement(BPF_RET | BPF_K, answer));
  }
  program.push_back(Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  // Without privileges the kernel takes a filter only once no_new_privs is set, so this comes
  // first.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace

std::vector<RefusedCall> FuseFatDisk() {
  return {{SYS_link, EPERM},          {SYS_linkat, EPERM},
          {SYS_renameat2, EINVAL, true}, {SYS_fchmod, ENOSYS},
          {SYS_chmod, ENOSYS},        {SYS_fchmodat, ENOSYS}};
}

int RunWithRefusedCalls(const std::vector<RefusedCall>& refused, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return kRefusalsUnavailable;
  if (child == 0) {
    // _exit passes over the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be written twice.
    if (!Install(refused)) ::_exit(kNoFilter);
    ::_exit(body() & 0xff);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return kDiedOtherwise;
  // The filter kills with SIGSYS: any other end is a fault of the body, never a refusal.
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGSYS ? kKilledAtARefusal : kDiedOtherwise;
  if (!WIFEXITED(status)) return kDiedOtherwise;
  return WEXITSTATUS(status) == kNoFilter ? kRefusalsUnavailable : WEXITSTATUS(status);
}

}  // namespace platform::fakes
