#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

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
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SplitLines(c.text), c.lines) << c.text;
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
  ::chmod(sub.c_str(), 0500);
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  EXPECT_FALSE(platform::WriteFileAtomic(path, "new"));
  ::chmod(sub.c_str(), 0700);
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
