/*
 * Checks line splitting, whole-file reading and atomic replacement on real files. Each AtomicWrite
 * test gets its own new folder, so counting the folder's entries shows whether a temporary file
 * was left behind. A write goes to a temporary beside the target and is then renamed over it, and
 * most tests here interrupt or obstruct one of those steps.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

struct SplitCase {
  const char* text;
  std::vector<std::string> lines;
};

// A line end closes a line rather than opening another, so "a\n" is one line and "\n" is one empty
// line. In "\n\r\r\n" the ends are LF, CR and CRLF, which makes three empty lines.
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
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SplitLines(c.text), c.lines) << c.text;
}

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name into this array, so it can't be a string literal.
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
  ::chmod(sub.c_str(), 0500);
  // Root could still create the temporary in the read-only folder, so the write would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  EXPECT_FALSE(platform::WriteFileAtomic(path, "new"));
  ::chmod(sub.c_str(), 0700);
  EXPECT_EQ(platform::ReadFile(path).value_or(""), "old");
}

TEST(TextFile, MissingFileOrFolderIsNullopt) {
  EXPECT_FALSE(platform::ReadTextLines("/nonexistent/tg/file").has_value());
  // A folder can be opened for reading, but ReadFile accepts regular files only.
  EXPECT_FALSE(platform::ReadFile("/tmp").has_value());
}

}  // namespace

namespace {
TEST_F(AtomicWrite, FailedRenameLeavesNoTemporaryFile) {
  // A folder in the way makes the rename fail even for root.
  std::string path = dir_ + "/taken";
  std::filesystem::create_directory(path);
  // The inner folder shows afterwards that the obstacle was left untouched.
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
  // A temporary has exactly six characters after ".tmp-": "toolong" has seven, the last name has
  // none, and the others differ before that point.
  const char* kept[] = {"list.m3u.backup", "list.m3u.tmp-toolong", "other.m3u.tmp-Ab12Cd",
                        "list.m3u.tmp-"};
  for (const char* name : kept) ASSERT_TRUE(platform::WriteFileAtomic(dir_ + "/" + name, "x"));
  for (const char* stale : {"list.m3u.tmp-Ab12Cd", "list.m3u.tmp-zzzzzz"})
    std::ofstream(dir_ + "/" + stale) << "half";
  // The constructor sweeps stale temporaries, then makes and locks its own, which stays empty
  // here.
  platform::ReplacementFile live(path);
  ASSERT_TRUE(live.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/list.m3u.tmp-Ab12Cd"));

  // Put back because the constructor above already removed it; now WriteFileAtomic has to do the
  // sweeping.
  std::ofstream(dir_ + "/list.m3u.tmp-zzzzzz") << "half";
  ASSERT_TRUE(platform::WriteFileAtomic(path, "song.mp3\r\n"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/list.m3u.tmp-zzzzzz"));
  EXPECT_TRUE(std::filesystem::exists(live.TemporaryPath()));
  for (const char* name : kept) EXPECT_TRUE(std::filesystem::exists(dir_ + "/" + name)) << name;
  // The live temporary is empty, so committing it replaces the song line just written with
  // nothing.
  EXPECT_TRUE(live.Commit());
  EXPECT_EQ(platform::ReadFile(path), "");
}
}  // namespace

namespace {
// A file whose name takes all 255 bytes is written whole too; its temporary, shortened to fit,
// is still found and removed when a killed writer left it.
TEST_F(AtomicWrite, AFileWithTheLongestNameIsWrittenAndItsStaleTemporaryRemoved) {
  // 251 + 4 = 255 bytes, which leaves no room for a suffix.
  const std::string name = std::string(251, 'n') + ".m3u";
  const std::string path = dir_ + "/" + name;
  // The name is cut to 255 - 5 - 6 = 244 bytes, leaving space for ".tmp-" and six random
  // characters.
  const std::string stale = dir_ + "/" + std::string(244, 'n') + ".tmp-Ab12Cd";
  std::ofstream(stale) << "half";
  ASSERT_TRUE(std::filesystem::exists(stale));
  ASSERT_TRUE(platform::WriteFileAtomic(path, "song.mp3\r\n"));
  EXPECT_EQ(platform::ReadFile(path), "song.mp3\r\n");
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}
}  // namespace
