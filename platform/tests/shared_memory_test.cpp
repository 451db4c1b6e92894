#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fakes/scratch_folder.h"

namespace {

using platform::SharedMemory;
using platform::fakes::ScratchFolder;

class SharedMemoryTest : public ::testing::Test {
 protected:
  std::unique_ptr<SharedMemory> Join() { return SharedMemory::Join(name, 4096, locks.Path()); }
  bool AllZero(const SharedMemory& m) {
    return std::all_of(m.Data(), m.Data() + m.Size(), [](char c) { return c == 0; });
  }
  ScratchFolder locks;
  std::string name = "/tg-shm-test-" + std::to_string(::getpid());
};

TEST_F(SharedMemoryTest, FirstJoinerFindsZerosLaterJoinersShareTheBlock) {
  auto first = Join();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->CreatedFresh());
  EXPECT_TRUE(AllZero(*first));
  first->Data()[100] = 42;

  auto second = Join();
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->CreatedFresh());
  EXPECT_EQ(second->Data()[100], 42);

  first.reset();  // one member remains: the block stays
  EXPECT_EQ(second->Data()[100], 42);
  auto third = Join();
  ASSERT_NE(third, nullptr);
  EXPECT_FALSE(third->CreatedFresh());
  EXPECT_EQ(third->Data()[100], 42);
}

TEST_F(SharedMemoryTest, BlockIsGoneWhenTheLastMemberLeaves) {
  auto first = Join();
  ASSERT_NE(first, nullptr);
  first->Data()[7] = 9;
  first.reset();
  auto again = Join();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->CreatedFresh());
  EXPECT_TRUE(AllZero(*again));
}

TEST_F(SharedMemoryTest, AMemberThatDiedCountsAsGone) {
  pid_t child = ::fork();
  if (child == 0) {
    auto memory = Join();
    if (memory) memory->Data()[0] = 1;
    ::kill(::getpid(), SIGKILL);  // dies without leaving
  }
  ::waitpid(child, nullptr, 0);
  auto memory = Join();
  ASSERT_NE(memory, nullptr);
  EXPECT_TRUE(memory->CreatedFresh());
  EXPECT_TRUE(AllZero(*memory));
}

// A block whose last member was killed stays in /dev/shm until a later process sweeps the lock
// folder; a block that a living process holds, and one that a lock file's content merely names,
// stay.
TEST_F(SharedMemoryTest, LeftBlocksGoAndHeldOrMisnamedOnesStay) {
  const std::string left = "/dev/shm" + name;
  pid_t child = ::fork();
  if (child == 0) {
    auto memory = Join();
    ::kill(::getpid(), SIGKILL);  // the last member dies without leaving
  }
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(::access(left.c_str(), F_OK), 0);

  const std::string heldName = name + "-held";
  auto held = SharedMemory::Join(heldName, 4096, locks.Path());
  ASSERT_NE(held, nullptr);
  // A lock file that names some other block than its own is not followed.
  const std::string other = name + "-other";
  const int fd = ::shm_open(other.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::FILE* forged = std::fopen((locks.Path() + "/forged.members.lock").c_str(), "w");
  ASSERT_NE(forged, nullptr);
  std::fputs(other.c_str(), forged);
  std::fclose(forged);

  SharedMemory::RemoveLeftBlocks(locks.Path());
  EXPECT_NE(::access(left.c_str(), F_OK), 0);
  EXPECT_EQ(::access(("/dev/shm" + heldName).c_str(), F_OK), 0);
  EXPECT_EQ(::access(("/dev/shm" + other).c_str(), F_OK), 0);
  ::shm_unlink(other.c_str());
}

// Another process of the user shrinks the block (or removes it) while a member uses it: the
// next joiner must not map past its end, and says why it cannot join.
TEST_F(SharedMemoryTest, AJoinerRefusesABlockChangedFromOutside) {
  auto first = Join();
  ASSERT_NE(first, nullptr);
  int fd = ::shm_open(name.c_str(), O_RDWR, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 100), 0);
  ::close(fd);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Join(), nullptr);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("holds 100 bytes, fewer than the 4096"), std::string::npos) << said;

  ::shm_unlink(name.c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(Join(), nullptr);
  said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("is gone"), std::string::npos) << said;
}

TEST(SharedMemoryNames, AnyTextBecomesOnePosixName) {
  EXPECT_EQ(SharedMemory::PosixName("ZRT_KOMXM"), "/ZRT_KOMXM");
  EXPECT_EQ(SharedMemory::PosixName("/a/b"), "/a_b");
  EXPECT_EQ(SharedMemory::PosixName(""), "/_");
}

TEST(SharedMemoryNames, ChannelNameComesFromTheEnvironmentWhenSet) {
  const char* old = std::getenv("TUNEGARDEN_KOM_NAME");
  std::string saved = old ? old : "";
  ::setenv("TUNEGARDEN_KOM_NAME", "my-test", 1);
  EXPECT_EQ(SharedMemory::ChannelName(), "/my-test");
  ::unsetenv("TUNEGARDEN_KOM_NAME");
  EXPECT_EQ(SharedMemory::ChannelName(), "/ZRT_KOMXM-" + std::to_string(::getuid()));
  if (old) ::setenv("TUNEGARDEN_KOM_NAME", saved.c_str(), 1);
}

}  // namespace
