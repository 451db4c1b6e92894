// What the look at a process tells: a process that reads moves its count; one that is stopped
// stands still and does not wait for a disk; a process that is gone is not known.
#include "platform/process/activity.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/fakes/scratch_folder.h"

namespace {

TEST(ProcessActivity, ReadingMovesTheCountAndAStoppedProcessStandsStill) {
  const platform::ProcessActivity before = platform::LookAtProcess(::getpid());
  ASSERT_TRUE(before.known);
  platform::fakes::ScratchFolder scratch;
  std::ofstream(scratch / "data") << std::string(100000, 'x');
  std::ifstream in(scratch / "data");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_GE(platform::LookAtProcess(::getpid()).ioBytes, before.ioBytes + 2 * 100000);

  const pid_t child = ::fork();
  if (child == 0) {
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  const platform::ProcessActivity stopped = platform::LookAtProcess(child);
  EXPECT_TRUE(stopped.known);
  EXPECT_FALSE(stopped.waitsForDisk);
  EXPECT_EQ(platform::LookAtProcess(child).ioBytes, stopped.ioBytes);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(platform::LookAtProcess(child).known);
  EXPECT_FALSE(platform::LookAtProcess(0).known);
}

}  // namespace
