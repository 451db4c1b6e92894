/*
 * Checks the string rules that decide where installed files go: how a typed folder is cleaned,
 * which levels a path needs, which list entries are accepted and what percentage is shown. The
 * tests run tables of inputs through one function at a time and print the input that failed.
 */
#include "install/install_path.h"

#include <gtest/gtest.h>

#include "install/installation.h"

namespace install {
namespace {

// A colon stays only as the second character, so "c:/x:y" becomes "c:/xy". Bytes outside ASCII are
// dropped one by one: both bytes of the UTF-8 letter before "l" go.
TEST(InstallPath, CleaningKeepsOnlyAllowedCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"  /opt/Tune Garden  ", "/opt/Tune Garden"},
      {"/opt/a,b*c", "/opt/abc"},
      {"/o:pt/x", "/opt/x"},
      {"c:/x:y", "c:/xy"},
      {"/h/_-.$#&~@", "/h/_-.$#&~@"},
      {"/h/\xC3\xB6l\"q|<>?", "/h/lq"},
  };
  for (const auto& [typed, clean] : cases) EXPECT_EQ(CleanInstallPath(typed), clean) << typed;
}

TEST(InstallPath, LevelsAreThePartsBeforeEachSlash) {
  EXPECT_EQ(FolderLevels("/a/b/c"), (std::vector<std::string>{"/a", "/a/b"}));
  EXPECT_EQ(FolderLevels("/a/b/"), (std::vector<std::string>{"/a", "/a/b"}));
  EXPECT_TRUE(FolderLevels("/").empty());
}

TEST(InstallPath, ListEntriesMustStayBelowTheFolder) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"runtime\\zazodur", "runtime/zazodur"},
      {"tunegarden", "tunegarden"},
      {" Archive/New", "Archive/New"},
      {"../outside", std::nullopt},
      {"runtime/../../x", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\etc", std::nullopt},
      {"a//b", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [entry, safe] : cases) EXPECT_EQ(SafeListEntry(entry), safe) << entry;
}

// What a system call or a shell sees ends at a NUL, so "..\0/v" is ".." to them.
TEST(InstallPath, ListEntriesWithControlBytesAreRefused) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after an embedded NUL; as a plain literal "..\0/v" would arrive
  // as "..".
  const std::string cases[] = {"..\0/v"s, "\0"s,        "a/..\0/b"s, "ok\0"s,
                               "a\nb"s,    "a\rb"s,     "a\x1b[2Jb"s, "a\x7f"s,
                               "a/\tb"s};
  for (const std::string& entry : cases)
    EXPECT_EQ(SafeListEntry(entry), std::nullopt) << testing::PrintToString(entry);
  EXPECT_EQ(SafeListEntry("caf\xC3\xA9 m\xC3\xBAsica"), "caf\xC3\xA9 m\xC3\xBAsica");
}

// The expected figures fit k out of n - 2, cut to a whole number and capped at 100: 5 of 12 is
// 5/10, so 50, and 3 of 1000 rounds down to 0. With n at 2 or below there is nothing to divide by,
// and the answer is 100.
TEST(InstallPath, ProgressPercentOfTheList) {
  struct Case { long k, n; int percent; };
  const Case cases[] = {{1, 12, 10}, {5, 12, 50}, {10, 12, 100}, {14, 12, 100},
                        {1, 2, 100}, {1, 0, 100}, {1, -5, 100}, {3, 1000, 0}};
  for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.k, c.n), c.percent) << c.k << "/" << c.n;
}

}  // namespace
}  // namespace install
