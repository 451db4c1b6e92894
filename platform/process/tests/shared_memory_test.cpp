#include "platform/process/shared_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fakes/scratch_folder.h"
#include "platform/files/unique_fd.h"
#include "platform/places/places.h"

namespace {

using platform::JoinProblem;
using platform::SharedMemory;

bool FolderIsEmpty(const std::string& folder) { return std::filesystem::is_empty(folder); }

std::string MyName() {
  passwd* entry = ::getpwuid(::geteuid());
  return entry ? entry->pw_name : "";
}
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
  auto second = Join();
  ASSERT_NE(second, nullptr);
  first.reset();
  EXPECT_FALSE(FolderIsEmpty(locks.Path())) << "a member is still there";
  second.reset();
  EXPECT_TRUE(FolderIsEmpty(locks.Path())) << "the last member leaves no lock files behind";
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
  ASSERT_TRUE(platform::UniqueFd(::shm_open(other.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600)));
  std::FILE* forged = std::fopen((locks.Path() + "/forged.members.lock").c_str(), "w");
  ASSERT_NE(forged, nullptr);
  std::fputs(other.c_str(), forged);
  std::fclose(forged);

  SharedMemory::RemoveLeftBlocks(locks.Path());
  EXPECT_NE(::access(left.c_str(), F_OK), 0);
  EXPECT_FALSE(std::filesystem::exists(locks.Path() + name + ".members.lock"));
  EXPECT_FALSE(std::filesystem::exists(locks.Path() + name + ".gate.lock"));
  EXPECT_TRUE(std::filesystem::exists(locks.Path() + heldName + ".members.lock"));
  EXPECT_EQ(::access(("/dev/shm" + heldName).c_str(), F_OK), 0);
  EXPECT_EQ(::access(("/dev/shm" + other).c_str(), F_OK), 0);
  ::shm_unlink(other.c_str());
}

// Another process of the user shrinks the block (or removes it) while a member uses it: the
// next joiner must not map past its end, and says why it cannot join.
TEST_F(SharedMemoryTest, AJoinerRefusesABlockChangedFromOutside) {
  auto first = Join();
  ASSERT_NE(first, nullptr);
  platform::UniqueFd fd(::shm_open(name.c_str(), O_RDWR, 0600));
  ASSERT_TRUE(fd);
  ASSERT_EQ(::ftruncate(fd.Get(), 100), 0);
  fd.Reset();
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

// A block of that name that another user made (first, or while members of ours use it) is never
// joined, replaced or removed; the refusal names its file and owner, and leaves no lock files.
// Here this user plays the other one: the joiner asks for a block of another uid.
TEST_F(SharedMemoryTest, AnotherUsersBlockIsNeitherJoinedNorReplaced) {
  const uid_t someoneElse = ::geteuid() + 1;
  platform::UniqueFd fd(::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666));
  ASSERT_TRUE(fd);
  ASSERT_EQ(::ftruncate(fd.Get(), 4096), 0);
  ASSERT_EQ(::pwrite(fd.Get(), "x", 1, 0), 1);
  fd.Reset();

  JoinProblem problem;
  EXPECT_EQ(SharedMemory::JoinOwnedBy(name, 4096, locks.Path(), someoneElse, &problem), nullptr);
  EXPECT_EQ(problem.kind, JoinProblem::Kind::TakenByAnotherUser);
  EXPECT_EQ(problem.file, "/dev/shm" + name);
  EXPECT_EQ(problem.owner, MyName());
  char first = 0;
  fd.Reset(::shm_open(name.c_str(), O_RDONLY, 0));
  ASSERT_TRUE(fd) << "the other user's block was removed";
  EXPECT_EQ(::pread(fd.Get(), &first, 1, 0), 1);
  fd.Reset();
  EXPECT_EQ(first, 'x') << "the other user's block was made anew";
  EXPECT_TRUE(FolderIsEmpty(locks.Path()));
  ::shm_unlink(name.c_str());

  auto ours = Join();  // a joiner of a block in use checks its owner too
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(SharedMemory::JoinOwnedBy(name, 4096, locks.Path(), someoneElse, &problem), nullptr);
  EXPECT_EQ(problem.kind, JoinProblem::Kind::TakenByAnotherUser);
  EXPECT_NE(Join(), nullptr);
}

// The same with a real other user, as the user meets it (needs root to give the block away).
TEST_F(SharedMemoryTest, ABlockOfNobodyIsRefusedWithItsOwnersName) {
  passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
  platform::UniqueFd fd(::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666));
  ASSERT_TRUE(fd);
  ASSERT_EQ(::fchown(fd.Get(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::fchmod(fd.Get(), 0666), 0);
  fd.Reset();
  JoinProblem problem;
  EXPECT_EQ(SharedMemory::Join(name, 4096, locks.Path(), &problem), nullptr);
  EXPECT_EQ(problem.kind, JoinProblem::Kind::TakenByAnotherUser);
  EXPECT_EQ(problem.owner, "nobody");
  struct stat st {};
  EXPECT_EQ(::stat(("/dev/shm" + name).c_str(), &st), 0) << "root removed nobody's block";
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  ::shm_unlink(name.c_str());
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
  EXPECT_EQ(SharedMemory::ChannelName(),
            SharedMemory::ChannelNameIn(platform::Places::Get().RuntimeFolder()));
  if (old) ::setenv("TUNEGARDEN_KOM_NAME", saved.c_str(), 1);
}

// A program of the same user whose runtime folder differs (another login, a test run) sees none
// of the running program's locks: it must not take, zero or remove that program's block.
TEST(SharedMemoryNames, AnotherRuntimeFolderNeverTouchesTheRunningProgramsChannel) {
  ScratchFolder running, other;
  const std::string runningName = SharedMemory::ChannelNameIn(running.Path());
  const std::string otherName = SharedMemory::ChannelNameIn(other.Path());
  EXPECT_EQ(runningName.rfind("/ZRT_KOMXM-" + std::to_string(::getuid()) + "-", 0), 0u);
  EXPECT_EQ(SharedMemory::ChannelNameIn(running.Path()), runningName) << "not the same each time";

  auto program = SharedMemory::Join(runningName, 4096, running.Path());
  ASSERT_NE(program, nullptr);
  program->Data()[7] = 42;
  {
    auto stranger = SharedMemory::Join(otherName, 4096, other.Path());
    ASSERT_NE(stranger, nullptr);
    EXPECT_TRUE(stranger->CreatedFresh());
    EXPECT_EQ(stranger->Data()[7], 0);
  }  // the stranger leaves as the last member of its own channel
  struct stat st {};
  EXPECT_EQ(::stat(("/dev/shm" + runningName).c_str(), &st), 0)
      << "the running program's block was removed by a program of another runtime folder";
  EXPECT_EQ(program->Data()[7], 42);
}

}  // namespace
