// A long job's raised priority: every thread runs at a lower nice value while it lasts, each
// returns to its own afterwards, and a process without the right goes on as it was.
#include "platform/process/priority.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

pid_t ThisThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }
int NiceOf(pid_t thread) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread)); }

// A thread that waits until it is let go.
class WaitingThread {
 public:
  WaitingThread() : thread_([this] {
    id_ = ThisThread();
    while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }) {
    while (id_ == 0) std::this_thread::yield();
  }
  ~WaitingThread() {
    done_ = true;
    thread_.join();
  }
  pid_t Id() const { return id_; }

 private:
  std::atomic<pid_t> id_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(RaisedPriority, EveryThreadRunsHigherWhileItLastsAndReturnsToItsOwnAfter) {
  if (::geteuid() != 0) GTEST_SKIP() << "lowering a nice value needs root (CAP_SYS_NICE) here";
  WaitingThread before;
  ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(before.Id()), 5), 0);  // a thread of its own mind
  const int normal = NiceOf(ThisThread());
  {
    RaisedPriority raised;
    EXPECT_TRUE(raised.Raised());
    EXPECT_EQ(NiceOf(ThisThread()), std::max(-20, normal - RaisedPriority::kSteps));
    EXPECT_EQ(NiceOf(before.Id()), 5 - RaisedPriority::kSteps);
    WaitingThread during;  // inherits the raised value from the thread that starts it
    EXPECT_EQ(NiceOf(during.Id()), NiceOf(ThisThread()));
  }
  EXPECT_EQ(NiceOf(ThisThread()), normal);
  EXPECT_EQ(NiceOf(before.Id()), 5);
}

// In a child without the right to lower its nice value (no CAP_SYS_NICE, RLIMIT_NICE 0): not
// raised, nothing changed, no failure.
TEST(RaisedPriority, ARefusalLeavesEverythingAsItWas) {
  const pid_t child = ::fork();
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    if (::syscall(SYS_capget, &header, caps) == 0) {
      caps[0].effective &= ~(1u << CAP_SYS_NICE);
      ::syscall(SYS_capset, &header, caps);
    }
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_NICE, &none);
    const int normal = NiceOf(ThisThread());
    bool ok;
    {
      RaisedPriority raised;
      ok = !raised.Raised() && NiceOf(ThisThread()) == normal;
    }
    ::_exit(ok && NiceOf(ThisThread()) == normal ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace platform
