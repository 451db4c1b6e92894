// The line-list file: loading with either line end, saving without empty lines, inserting by
// rewriting the own file, shuffling.
#include "playlists/line_list_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/fakes/failing_writes.h"
#include "playlists/tests/playlist_fixture.h"

namespace {

using playlists::LineListFile;
using playlists::test::ScratchFolder;
using Lines = std::map<int32_t, std::string>;

// NextNumber 0 means that the first line added to a new object gets number 0.
TEST(LineListFile, StartsEmptyWithoutName) {
  LineListFile file;
  EXPECT_TRUE(file.Lines.empty());
  EXPECT_FALSE(file.Modified);
  EXPECT_EQ(file.FileName, "");
  EXPECT_EQ(file.NextNumber, 0);
}

TEST(LineListFile, LoadNumbersTheLinesFromZero) {
  struct Case {
    const char* bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\nc\r\n", {{0, "a"}, {1, "b"}, {2, "c"}}},
      {"a\nb\n", {{0, "a"}, {1, "b"}}},
      // The last line counts without a line end as well.
      {"a\nb", {{0, "a"}, {1, "b"}}},
      {"a\r\n\r\nc\r\n", {{0, "a"}, {1, ""}, {2, "c"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.Write("list.m3u", c.bytes);
    LineListFile file;
    // Raised beforehand, since a flag that was down could not show whether Load lowers it.
    file.Modified = true;
    ASSERT_TRUE(file.Load("list.m3u")) << c.bytes;
    EXPECT_EQ(file.Lines, c.lines) << c.bytes;
    // The numbers run from 0 without gaps, so the next free one equals the count of lines; an
    // empty file gives 0.
    EXPECT_EQ(file.NextNumber, static_cast<int32_t>(c.lines.size()));
    EXPECT_TRUE(file.Modified) << "a load leaves the flag alone";
    EXPECT_EQ(file.FileName, "") << "a load by name does not adopt the name";
  }
}

TEST(LineListFile, LoadOfAMissingFileLeavesNoLines) {
  ScratchFolder folder;
  LineListFile file;
  file.Lines = {{0, "old"}};
  file.NextNumber = 1;
  // The old lines are gone although the load failed: once there is a name to try, the map no
  // longer holds what it had before.
  EXPECT_FALSE(file.Load("missing.m3u"));
  EXPECT_TRUE(file.Lines.empty());
  EXPECT_EQ(file.NextNumber, 0);
  // An empty name changes nothing at all.
  file.Lines = {{0, "kept"}};
  // Load without an argument uses FileName, which is still empty here, so it stops before touching
  // the lines.
  EXPECT_FALSE(file.Load());
  EXPECT_EQ(file.Lines, (Lines{{0, "kept"}}));
}

TEST(LineListFile, SaveWritesTheNonEmptyLinesWithCrLf) {
  ScratchFolder folder;
  LineListFile file;
  file.Lines = {{0, "x"}, {1, ""}, {2, "y"}};
  file.Modified = true;
  // Saving lowers the flag even under a name that the object does not adopt.
  ASSERT_TRUE(file.SaveAs("out.m3u"));
  EXPECT_EQ(folder.Read("out.m3u"), "x\r\ny\r\n");
  EXPECT_FALSE(file.Modified);
  EXPECT_EQ(file.FileName, "") << "saving under a name does not adopt it";
  EXPECT_EQ(file.Lines.size(), 3u) << "the map stays as it was";

  // The following load numbers the later lines one lower.
  ASSERT_TRUE(file.Load("out.m3u"));
  EXPECT_EQ(file.Lines, (Lines{{0, "x"}, {1, "y"}}));
}

// Half an entry is never written: a line that holds a line break stays out of the file.
TEST(LineListFile, LinesHoldingALineBreakAreNeverWritten) {
  ScratchFolder folder;
  LineListFile file;
  file.Lines = {{0, "x"}, {1, "/music/odd\nname.mp3"}, {2, "odd\rtoo"}, {3, "y"}};
  // The save still succeeds: the two broken lines are passed over and do not make it fail.
  ASSERT_TRUE(file.SaveAs("out.m3u"));
  EXPECT_EQ(folder.Read("out.m3u"), "x\r\ny\r\n");
  file.SetFileName("out.m3u");
  // Inserting refuses such a text outright, before the file is rewritten.
  EXPECT_FALSE(file.InsertAt("a\nb", 0));
  EXPECT_EQ(folder.Read("out.m3u"), "x\r\ny\r\n");
}

TEST(LineListFile, SaveThatCannotWriteChangesNothing) {
  ScratchFolder folder;
  LineListFile file;
  file.Lines = {{0, "x"}};
  file.Modified = true;
  EXPECT_FALSE(file.Save()) << "no file name";
  EXPECT_FALSE(file.SaveAs("no/such/folder/out.m3u"));
  folder.Write("old.m3u", "old\r\n");
  {
    // Writes fail for as long as this object lives; the inner braces end that before the file is
    // checked.
    platform::fakes::FailingWrites diskFull;
    EXPECT_FALSE(file.SaveAs("old.m3u"));
  }
  // The old content survives, so the target must not be emptied before the new content is known to
  // be written.
  EXPECT_EQ(folder.Read("old.m3u"), "old\r\n");
  EXPECT_TRUE(file.Modified);
}

TEST(LineListFile, InsertAtRewritesTheOwnFile) {
  struct Case {
    const char* bytes;
    const char* text;
    int32_t n;
    const char* written;
  };
  // The position counts lines as they stand in the file. Position 2 in "a, empty, b" lies before
  // b, and as the empty line is dropped the result is a, n, b. A negative position or one past the
  // end appends.
  const Case cases[] = {
      {"a\r\nb\r\nc\r\n", "n", 0, "n\r\na\r\nb\r\nc\r\n"},
      {"a\r\nb\r\nc\r\n", "n", 1, "a\r\nn\r\nb\r\nc\r\n"},
      {"a\r\nb\r\nc\r\n", "n", 3, "a\r\nb\r\nc\r\nn\r\n"},
      {"a\r\nb\r\nc\r\n", "n", 99, "a\r\nb\r\nc\r\nn\r\n"},
      {"a\r\nb\r\nc\r\n", "n", -1, "a\r\nb\r\nc\r\nn\r\n"},
      // An empty line counts towards the position but is not written again.
      {"a\r\n\r\nb\r\n", "n", 2, "a\r\nn\r\nb\r\n"},
      // The inserted text is written even when it is empty.
      {"a\r\nb\r\n", "", 1, "a\r\n\r\nb\r\n"},
      {"", "n", 0, "n\r\n"},
      // A last line without line end is kept.
      {"a\nb", "n", 5, "a\r\nb\r\nn\r\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.Write("temp.m3u", c.bytes);
    LineListFile file;
    file.SetFileName("temp.m3u");
    // Nothing was loaded before this call: InsertAt works from the file on disk and not from
    // Lines.
    ASSERT_TRUE(file.InsertAt(c.text, c.n)) << c.bytes << " " << c.n;
    EXPECT_EQ(folder.Read("temp.m3u"), c.written) << c.bytes << " " << c.n;
    EXPECT_TRUE(file.Modified);
    // The lines mirror the rewritten file, numbered from 0.
    LineListFile reread;
    reread.Load("temp.m3u");
    // A second object reads the file back. After inserting an empty text into a, b, both hold a,
    // an empty line and b, and NextNumber is 3.
    EXPECT_EQ(file.Lines, reread.Lines);
    EXPECT_EQ(file.NextNumber, static_cast<int32_t>(reread.Lines.size()));
  }
}

TEST(LineListFile, InsertAtFailures) {
  ScratchFolder folder;
  LineListFile file;
  file.Lines = {{0, "kept"}};
  // Without a name there is no file to read, so lines and flag stay as they are.
  EXPECT_FALSE(file.InsertAt("n", 0)) << "no file name";
  EXPECT_EQ(file.Lines, (Lines{{0, "kept"}}));
  EXPECT_FALSE(file.Modified);

  file.SetFileName("missing.m3u");
  EXPECT_FALSE(file.InsertAt("n", 0));
  // With a name whose file is missing the lines are emptied, just as a failed Load empties them.
  EXPECT_TRUE(file.Lines.empty());
  // The failed insert does not create the file either.
  EXPECT_EQ(folder.Read("missing.m3u"), "<missing>");

  // A file that can be read but not rewritten keeps its entries, and so do the lines.
  const std::string name = "full.m3u";
  folder.Write(name, "a\r\nb\r\n");
  file.SetFileName(name);
  {
    platform::fakes::FailingWrites diskFull;
    // Reading works and only writing fails, so the lines end up as the file has them, a and b,
    // without the n that never reached it.
    EXPECT_FALSE(file.InsertAt("n", 0));
  }
  EXPECT_EQ(folder.Read(name), "a\r\nb\r\n");
  EXPECT_EQ(file.Lines, (Lines{{0, "a"}, {1, "b"}}));
  EXPECT_EQ(file.NextNumber, 2);
  EXPECT_FALSE(file.Modified);
}

TEST(LineListFile, ShuffleKeepsEveryEntryAndSaves) {
  ScratchFolder folder;
  // The entries are in sorted order, so the sorted result of a shuffle can be compared directly
  // with `before`.
  folder.Write("temp.m3u", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n");
  LineListFile file;
  file.SetFileName("temp.m3u");
  ASSERT_TRUE(file.Load());
  std::vector<std::string> before;
  for (const auto& [number, text] : file.Lines) before.push_back(text);

  bool orderChanged = false;
  // A shuffle may return the old order by chance, about once in 40320 for eight entries if all
  // orders are equally likely. The loop therefore tries again and stops at the first change.
  for (int round = 0; round < 20 && !orderChanged; ++round) {
    // Raised in each round, so that the check below shows that this shuffle saved.
    file.Modified = true;
    file.Shuffle();
    EXPECT_FALSE(file.Modified);
    std::vector<std::string> after;
    for (const auto& [number, text] : file.Lines) after.push_back(text);
    orderChanged = after != before;
    auto sorted = after;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, before) << "every entry once";
    std::string written;
    for (const auto& text : after) written += text + "\r\n";
    EXPECT_EQ(folder.Read("temp.m3u"), written) << "the file follows the new order";
  }
  EXPECT_TRUE(orderChanged) << "twenty shuffles of eight entries all kept the order";
}

TEST(LineListFile, ShuffleOfNoneOrOneLine) {
  for (const char* bytes : {"", "only\r\n"}) {
    ScratchFolder folder;
    folder.Write("temp.m3u", bytes);
    LineListFile file;
    file.SetFileName("temp.m3u");
    file.Load();
    // Even with nothing to reorder, Shuffle saves, which is what lowers the flag again; the bytes
    // stay the same.
    file.Modified = true;
    file.Shuffle();
    EXPECT_EQ(folder.Read("temp.m3u"), bytes);
    EXPECT_FALSE(file.Modified);
  }
}

TEST(LineListFile, ShuffleDropsEmptiedLines) {
  ScratchFolder folder;
  folder.Write("temp.m3u", "a\r\nb\r\n");
  LineListFile file;
  file.SetFileName("temp.m3u");
  file.Load();
  // Saving leaves out the empty text, so only b reaches the file.
  file.Lines[0] = "";  // as a removal leaves it
  file.Shuffle();
  EXPECT_EQ(folder.Read("temp.m3u"), "b\r\n");
  // After the shuffle the lines are numbered from 0 again, so b goes from 1 to 0 and the emptied
  // line is gone from the map too.
  EXPECT_EQ(file.Lines, (Lines{{0, "b"}}));
}

}  // namespace
