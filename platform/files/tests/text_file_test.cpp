#include "platform/files/text_file.h"
#include "platform/files/file_names.h"

#include "platform/fakes/unprivileged_child.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

namespace {

struct SplitCase {
  const char* text;
  std::vector<std::string> lines;
};

TEST(TextFile, SplitLinesAcceptsEveryLineEnd) {
  const SplitCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"x=1\r", {"x=1"}},
      {"\n", {""}},
      {"\n\r\r\n", {"", "", ""}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\rb\r", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::SplitLines(c.text), c.lines) << c.text;
    EXPECT_EQ(platform::SplitOwnedLines(std::string(c.text)), c.lines) << c.text;
  }
}

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tg-textfile-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(AtomicWrite, ReplacesWholeFileAndReadsBack) {
  std::string path = dir_ + "/f.txt";
  ASSERT_TRUE(platform::WriteFileAtomic(path, "old\r\n"));
  ASSERT_TRUE(platform::WriteFileAtomic(path, "new\r\nline\r\n"));
  auto lines = platform::ReadTextLines(path);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, (std::vector<std::string>{"new", "line"}));
  // no temporary file is left behind
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(AtomicWrite, FailureKeepsOldFile) {
  std::string sub = dir_ + "/ro";
  std::filesystem::create_directory(sub);
  std::string path = sub + "/f.txt";
  ASSERT_TRUE(platform::WriteFileAtomic(path, "old"));
  const int written = platform::fakes::RunUnprivileged(dir_, [&] {
    ::chmod(sub.c_str(), 0500);
    return platform::WriteFileAtomic(path, "new") ? 1 : 0;
  });
  ::chmod(sub.c_str(), 0700);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(platform::ReadFile(path).value_or(""), "old");
}

TEST(TextFile, MissingFileOrFolderIsNullopt) {
  EXPECT_FALSE(platform::ReadTextLines("/nonexistent/tg/file").has_value());
  EXPECT_FALSE(platform::ReadFile("/tmp").has_value());
}

}  // namespace

namespace {
TEST_F(AtomicWrite, FailedRenameLeavesNoTemporaryFile) {
  // A folder in the way makes the rename fail even for root.
  std::string path = dir_ + "/taken";
  std::filesystem::create_directory(path);
  std::filesystem::create_directory(path + "/inner");
  EXPECT_FALSE(platform::WriteFileAtomic(path, "data"));
  EXPECT_TRUE(std::filesystem::is_directory(path + "/inner"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}
}  // namespace

namespace {
// What a killed writer left is removed at the next write of the same file; a temporary still
// being written (locked) and files that only look alike are not.
TEST_F(AtomicWrite, StaleTemporariesGoAtTheNextWriteLiveOnesStay) {
  std::string path = dir_ + "/list.m3u";
  const char* kept[] = {"list.m3u.backup", ".list.m3u.toolong.part", ".other.m3u.Ab12Cd.part",
                        ".list.m3u..part"};
  for (const char* name : kept) ASSERT_TRUE(platform::WriteFileAtomic(dir_ + "/" + name, "x"));
  for (const char* stale : {".list.m3u.Ab12Cd.part", ".list.m3u.zzzzzz.part"})
    std::ofstream(dir_ + "/" + stale) << "half";
  platform::OutputFile live(path, platform::PublishAs::kReplace);
  ASSERT_TRUE(live.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/.list.m3u.Ab12Cd.part"));

  std::ofstream(dir_ + "/.list.m3u.zzzzzz.part") << "half";
  ASSERT_TRUE(platform::WriteFileAtomic(path, "song.mp3\r\n"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/.list.m3u.zzzzzz.part"));
  EXPECT_TRUE(std::filesystem::exists(live.Path()));
  for (const char* name : kept) EXPECT_TRUE(std::filesystem::exists(dir_ + "/" + name)) << name;
  EXPECT_TRUE(live.Publish());
  EXPECT_EQ(platform::ReadFile(path), "");
}
}  // namespace

namespace {
// In a folder others may write into, a link put in place of the temporary before it takes its
// name is never renamed over the file: the write fails, the old list stays, the link stays.
TEST_F(AtomicWrite, ALinkSwappedInForTheTemporaryIsNeverRenamedIntoPlace) {
  const std::string path = dir_ + "/shared.m3u", precious = dir_ + "/precious.txt";
  ASSERT_TRUE(platform::WriteFileAtomic(path, "old.mp3\r\n"));
  std::ofstream(precious) << "keep me";
  platform::OutputFile file(path, platform::PublishAs::kReplace);
  ASSERT_TRUE(file.IsOpen());
  ASSERT_TRUE(file.Write("new.mp3\r\n"));
  std::filesystem::remove(file.Path());
  std::filesystem::create_symlink(precious, file.Path());
  EXPECT_FALSE(file.Publish());
  EXPECT_FALSE(std::filesystem::is_symlink(path)) << "the link took the list's name";
  EXPECT_EQ(platform::ReadFile(path), "old.mp3\r\n");
  EXPECT_EQ(platform::ReadFile(precious), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(file.Path()))
      << "what another user put there stays";
}
}  // namespace

namespace {
// A file whose name takes all 255 bytes is written whole too; its temporary, shortened to fit,
// is still found and removed when a killed writer left it.
TEST_F(AtomicWrite, AFileWithTheLongestNameIsWrittenAndItsStaleTemporaryRemoved) {
  const std::string name = std::string(251, 'n') + ".m3u";
  const std::string path = dir_ + "/" + name;
  const std::string stale = dir_ + "/." + std::string(242, 'n') + ".Ab12Cd.part";
  std::ofstream(stale) << "half";
  ASSERT_TRUE(std::filesystem::exists(stale));
  ASSERT_TRUE(platform::WriteFileAtomic(path, "song.mp3\r\n"));
  EXPECT_EQ(platform::ReadFile(path), "song.mp3\r\n");
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}
}  // namespace

namespace {
// A FIFO (or any other file that is not a plain one) under the name reads as nothing at once:
// the reader never waits for a writer that will not come.
TEST_F(AtomicWrite, AFifoUnderTheNameReadsAsNothingWithoutWaiting) {
  const std::string path = dir_ + "/tunegarden.opt";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto read = std::async(std::launch::async, [&] { return platform::ReadFile(path); });
  // A reader that waits for a writer waits for good: a minute only guards the suite.
  if (read.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    std::ofstream(path) << "";  // lets the stuck reader go before failing
    FAIL() << "reading a FIFO waited for a writer";
  }
  EXPECT_FALSE(read.get().has_value());
  EXPECT_FALSE(platform::ReadFile("/dev/null").has_value());
  // Written over, the name holds a plain file again.
  ASSERT_TRUE(platform::WriteFileAtomic(path, "x"));
  EXPECT_EQ(platform::ReadFile(path), "x");
}
}  // namespace

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A saved list keeps the mode it had (another account, a media server, still reads it), and a
// link the user put at the name stays a link: its target is replaced, in its own folder.
TEST_F(AtomicWrite, ASavedFileKeepsItsModeAndTheUsersLink) {
  const mode_t umask = ::umask(077);  // the usual private umask makes the difference show
  const std::string list = dir_ + "/shared.m3u";
  std::ofstream(list) << "old.mp3\r\n";
  ASSERT_EQ(::chmod(list.c_str(), 0644), 0);
  EXPECT_TRUE(platform::WriteFileAtomic(list, "new.mp3\r\n"));
  EXPECT_EQ(ModeOf(list), 0644u);
  EXPECT_EQ(platform::ReadFile(list), "new.mp3\r\n");

  std::filesystem::create_directory(dir_ + "/lists");
  const std::string real = dir_ + "/lists/real.m3u", link = dir_ + "/link.m3u";
  std::ofstream(real) << "old.mp3\r\n";
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  std::filesystem::create_symlink("lists/real.m3u", link);
  EXPECT_TRUE(platform::WriteFileAtomic(link, "linked.mp3\r\n"));
  ::umask(umask);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(platform::ReadFile(real), "linked.mp3\r\n");
  EXPECT_EQ(ModeOf(real), 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ + "/lists"), {}), 1);
}

// Another user's link at the name is never followed: the save fails, naming the file, and the
// link and what it points at stay as they were.
TEST_F(AtomicWrite, ALinkOfAnotherUserIsNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to make";
  const std::string target = dir_ + "/precious.txt", link = dir_ + "/list.m3u";
  std::ofstream(target) << "keep me";
  std::filesystem::create_symlink(target, link);
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  platform::FileFailure failure;
  EXPECT_FALSE(platform::WriteFileAtomic(link, "songs\r\n", &failure));
  EXPECT_EQ(failure.path, link);
  EXPECT_FALSE(failure.reason.empty());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(platform::ReadFile(target), "keep me");
}

}  // namespace
