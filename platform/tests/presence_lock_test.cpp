/*
 * Checks that a named lock in a folder has one holder at a time and is free again once the holder
 * lets go or dies. Separate scratch folders keep the tests apart from each other and from real
 * locks.
 */
#include "platform/presence_lock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fakes/scratch_folder.h"

namespace {

using platform::PresenceLock;
using platform::fakes::ScratchFolder;

TEST(PresenceLock, OneHolderAtATime) {
  ScratchFolder dir;
  EXPECT_FALSE(PresenceLock::IsHeldIn(dir.Path(), "Wubo_Kom"));
  auto first = PresenceLock::TryAcquireIn(dir.Path(), "Wubo_Kom");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(PresenceLock::IsHeldIn(dir.Path(), "Wubo_Kom"));
  // A second attempt fails even within the same process, and returns at once instead of waiting.
  EXPECT_EQ(PresenceLock::TryAcquireIn(dir.Path(), "Wubo_Kom"), nullptr);
  EXPECT_FALSE(PresenceLock::IsHeldIn(dir.Path(), "Wubo Tunegarden"));
  first.reset();
  EXPECT_FALSE(PresenceLock::IsHeldIn(dir.Path(), "Wubo_Kom"));
  EXPECT_NE(PresenceLock::TryAcquireIn(dir.Path(), "Wubo_Kom"), nullptr);
}

TEST(PresenceLock, NamesBecomePlainFileNames) {
  EXPECT_EQ(PresenceLock::LockPath("/r", "Wubo Tunegarden"), "/r/Wubo_Tunegarden.lock");
  EXPECT_EQ(PresenceLock::LockPath("/r", "../x/y"), "/r/.._x_y.lock");
  // Slashes and spaces turn into underscores; a name of just two dots gets one in front, giving
  // "_.." plus ".lock".
  EXPECT_EQ(PresenceLock::LockPath("/r", ".."), "/r/_...lock");
}

TEST(PresenceLock, PresenceEndsWithTheProcessThatHeldIt) {
  ScratchFolder dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    auto lock = PresenceLock::TryAcquireIn(dir.Path(), "MutexTunegarden");
    char byte = lock ? 1 : 0;
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  // Blocks until the child has tried to take the lock, so the checks below can't run too early. A
  // byte of 0 means it failed.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  EXPECT_TRUE(PresenceLock::IsHeldIn(dir.Path(), "MutexTunegarden"));
  EXPECT_EQ(PresenceLock::TryAcquireIn(dir.Path(), "MutexTunegarden"), nullptr);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(PresenceLock::IsHeldIn(dir.Path(), "MutexTunegarden"));
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
