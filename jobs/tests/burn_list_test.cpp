// The burn list's lines and the test that a target lies inside the staging folder.
#include "jobs/burn_list.h"

#include <gtest/gtest.h>

namespace {

using jobs::BurnPair;

// Refused pairs are tried between the two good ones and the final read, so a half-written pair
// would show up in the result.
TEST(BurnList, PairsReadBackAsWrittenAndNamesWithLineBreaksAreRefused) {
  std::string text;
  ASSERT_TRUE(jobs::AppendBurnPair(text, "/m/a b.mp3", "/s/a b.mp3"));
  // Spaces, quotes, a leading dash, a backslash and a byte that is not valid UTF-8 must pass
  // through unchanged, since the lines need no quoting.
  ASSERT_TRUE(jobs::AppendBurnPair(text, "/m/-x \"q\" \\ \xff.wav", "/s/-x \"q\" \\ \xff.wav"));
  // The source takes 10 characters, its CR LF 2 and the target 10, which makes the 22 compared
  // here.
  EXPECT_EQ(text.substr(0, 22), "/m/a b.mp3\r\n/s/a b.mp3");
  for (const char* bad : {"/m/Evil\n/x.mp3", "/m/a\r.mp3", "/m/a\r\n.mp3", ""}) {
    const std::string before = text;
    EXPECT_FALSE(jobs::AppendBurnPair(text, bad, "/s/a.mp3")) << bad;
    EXPECT_FALSE(jobs::AppendBurnPair(text, "/m/a.mp3", bad)) << bad;
    EXPECT_EQ(text, before);
  }
  const auto pairs = jobs::ReadBurnList(text);
  ASSERT_TRUE(pairs);
  const std::vector<BurnPair> expected{{"/m/a b.mp3", "/s/a b.mp3"},
                                       {"/m/-x \"q\" \\ \xff.wav", "/s/-x \"q\" \\ \xff.wav"}};
  EXPECT_EQ(*pairs, expected);
  // An empty text is a whole list with no pairs, which differs from the missing result that a
  // broken text gives.
  EXPECT_EQ(jobs::ReadBurnList(""), std::vector<BurnPair>{});
}

// One damaged line must cost the whole list, because lines are paired by position and a shifted
// line would turn a source into a target.
TEST(BurnList, AListThatIsNotWholeIsNotReadAtAll) {
  const char* cases[] = {
      "/m/a.mp3\r\n",                                    // a source without its target
      "/m/a.mp3\r\n/s/a.mp3",                            // the last line without its end
      "/m/Evil\n/home/u/keep.mp3\r\n/s/a.mp3\r\n",       // a lone LF inside a line
      "/m/a.mp3\n/s/a.mp3\n",                            // LF line ends
      "/m/a\r.mp3\r\n/s/a.mp3\r\n",                      // a lone CR
      "\r\n\r\n",                                        // empty lines
  };
  for (const char* text : cases) EXPECT_FALSE(jobs::ReadBurnList(text)) << text;
}

TEST(BurnList, PathBelowKeepsEveryTargetInsideItsFolder) {
  struct Case {
    const char* folder;
    const char* target;
    // An empty list can stand for refusal because the folder itself is refused too, so no accepted
    // target has zero parts.
    std::vector<std::string> below;  // empty: not inside
  };
  // Only a whole part equal to "." or ".." is refused, so "...mp3" and "..\x" count as plain
  // names. "/c/TunegardenX" shares the folder's characters but not its last part, and a relative
  // folder is refused even when the target begins with it.
  const Case cases[] = {
      {"/c/Tunegarden", "/c/Tunegarden/Rock/a.mp3", {"Rock", "a.mp3"}},
      {"/c/Tunegarden/", "/c/Tunegarden/a.mp3", {"a.mp3"}},
      {"/c/Tunegarden", "/c/Tunegarden/..\\x/a.mp3", {"..\\x", "a.mp3"}},
      {"/c/Tunegarden", "/c/Tunegarden/...mp3", {"...mp3"}},
      {"/c/Tunegarden", "/c/Tunegarden/../victim.mp3", {}},
      {"/c/Tunegarden", "/c/Tunegarden/Rock/../../victim.mp3", {}},
      {"/c/Tunegarden", "/c/Tunegarden/./a.mp3", {}},
      {"/c/Tunegarden", "/c/Tunegarden//a.mp3", {}},
      {"/c/Tunegarden", "/c/Tunegarden/", {}},
      {"/c/Tunegarden", "/c/Tunegarden", {}},
      {"/c/Tunegarden", "/c/TunegardenX/a.mp3", {}},
      {"/c/Tunegarden", "/home/u/victim.mp3", {}},
      {"/c/Tunegarden", "Tunegarden/a.mp3", {}},
      {"c/Tunegarden", "c/Tunegarden/a.mp3", {}},
      {"", "/a.mp3", {}},
  };
  for (const Case& c : cases) {
    const auto below = jobs::PathBelow(c.folder, c.target);
    if (c.below.empty())
      EXPECT_FALSE(below) << c.target;
    else
      EXPECT_EQ(below, c.below) << c.target;
  }
}

}  // namespace
