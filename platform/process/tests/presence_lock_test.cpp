#include "platform/process/presence_lock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "platform/fakes/eventually.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/files/unique_fd.h"

namespace {

using platform::fakes::Eventually;

using platform::FileLock;
using platform::PresenceLock;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }
using platform::fakes::ScratchFolder;

// Whether a locker waits in the kernel for a lock on the file at `path` (a "->" line of
// /proc/locks names it).
bool SomeoneWaitsFor(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return false;
  char id[64];
  std::snprintf(id, sizeof id, " %02x:%02x:%llu ", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(id) != std::string::npos) return true;
  return false;
}

TEST(PresenceLock, OneHolderAtATime) {
  ScratchFolder dir;
  EXPECT_FALSE(PresenceLock::IsHeldIn(dir.Path(), "Wubo_Kom"));
  auto first = PresenceLock::TryAcquireIn(dir.Path(), "Wubo_Kom");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(PresenceLock::IsHeldIn(dir.Path(), "Wubo_Kom"));
  EXPECT_EQ(PresenceLock::TryAcquireIn(dir.Path(), "Wubo_Kom"), nullptr);
  EXPECT_FALSE(PresenceLock::IsHeldIn(dir.Path(), "Wubo Tunegarden"));
  first.reset();
  EXPECT_FALSE(PresenceLock::IsHeldIn(dir.Path(), "Wubo_Kom"));
  EXPECT_NE(PresenceLock::TryAcquireIn(dir.Path(), "Wubo_Kom"), nullptr);
}

TEST(PresenceLock, NamesBecomePlainFileNames) {
  EXPECT_EQ(PresenceLock::LockPath("/r", "Wubo Tunegarden"), "/r/Wubo_Tunegarden.lock");
  EXPECT_EQ(PresenceLock::LockPath("/r", "../x/y"), "/r/.._x_y.lock");
  EXPECT_EQ(PresenceLock::LockPath("/r", ".."), "/r/_...lock");
}

TEST(PresenceLock, PresenceEndsWithTheProcessThatHeldIt) {
  ScratchFolder dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const platform::UniqueFd readEnd(ready[0]), writeEnd(ready[1]);
  pid_t child = ::fork();
  if (child == 0) {
    auto lock = PresenceLock::TryAcquireIn(dir.Path(), "MutexTunegarden");
    char byte = lock ? 1 : 0;
    (void)!::write(writeEnd.Get(), &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(readEnd.Get(), &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  EXPECT_TRUE(PresenceLock::IsHeldIn(dir.Path(), "MutexTunegarden"));
  EXPECT_EQ(PresenceLock::TryAcquireIn(dir.Path(), "MutexTunegarden"), nullptr);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(PresenceLock::IsHeldIn(dir.Path(), "MutexTunegarden"));
}

// A presence given back takes its lock file with it; one whose process was killed leaves a free
// file behind, which the next holder takes over and removes when it gives the presence back.
TEST(PresenceLock, GivingThePresenceBackRemovesItsFile) {
  ScratchFolder dir;
  const std::string path = PresenceLock::LockPath(dir.Path(), "Wubo_Kom");
  auto lock = PresenceLock::TryAcquireIn(dir.Path(), "Wubo_Kom");
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(Exists(path));
  lock.reset();
  EXPECT_FALSE(Exists(path));

  pid_t child = ::fork();
  if (child == 0) {
    auto held = PresenceLock::TryAcquireIn(dir.Path(), "Wubo_Kom");
    ::kill(::getpid(), SIGKILL);  // dies without giving it back
  }
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(Exists(path));
  lock = PresenceLock::TryAcquireIn(dir.Path(), "Wubo_Kom");
  ASSERT_NE(lock, nullptr);
  lock.reset();
  EXPECT_FALSE(Exists(path));
}

// A process about to end at once removes the files of its presences; a presence taken anew
// meanwhile by another holder keeps its own file when the old one is finally let go.
TEST(PresenceLock, FilesOfHeldPresencesGoBeforeAQuickEnd) {
  ScratchFolder dir;
  const std::string path = PresenceLock::LockPath(dir.Path(), "MutexTunegarden");
  auto old = PresenceLock::TryAcquireIn(dir.Path(), "MutexTunegarden");
  ASSERT_NE(old, nullptr);
  PresenceLock::RemoveFilesOfHeld();
  EXPECT_FALSE(Exists(path));
  auto next = PresenceLock::TryAcquireIn(dir.Path(), "MutexTunegarden");
  ASSERT_NE(next, nullptr);
  old.reset();
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(PresenceLock::IsHeldIn(dir.Path(), "MutexTunegarden"));
}

// The classic race of removing a lock file: a locker that opened the file before its holder
// removed it must not end up holding a lock on the removed file while a third party locks the
// new one.
TEST(FileLock, ALockerWaitingOnARemovedFileMovesToTheNewOne) {
  ScratchFolder dir;
  const std::string path = dir.Path() + "/gate.lock";
  auto holder = std::make_unique<FileLock>(path);
  ASSERT_TRUE(holder->Lock(FileLock::Mode::Exclusive));
  FileLock waiter(path);  // opened while the file still stands
  auto locked = std::async(std::launch::async, [&] { return waiter.Lock(FileLock::Mode::Exclusive); });
  // The file goes only once the waiter is queued behind the holder (an assertion here would
  // leave the future waiting for a lock that is never let go).
  EXPECT_TRUE(Eventually([&] { return SomeoneWaitsFor(path); })) << "the locker never waited";
  EXPECT_EQ(locked.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_TRUE(holder->RemoveWhileHeld());
  EXPECT_FALSE(Exists(path));
  holder.reset();
  ASSERT_TRUE(locked.get());
  EXPECT_TRUE(Exists(path));
  FileLock third(path);
  EXPECT_FALSE(third.TryLock(FileLock::Mode::Exclusive)) << "two holders of one lock";
  EXPECT_FALSE(FileLock(dir.Path() + "/missing.lock", FileLock::Open::ExistingOnly).IsOpen());
  EXPECT_FALSE(Exists(dir.Path() + "/missing.lock"));
}

}  // namespace
