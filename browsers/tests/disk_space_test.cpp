// Free space, the staging drive and the collection of music files from a folder tree.
#include "browsers/disk_space.h"

#include <boost/regex.hpp>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

#include "browsers/tests/cd_image.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/cd/volumes.h"

namespace {

using browsers::DirectoryEntry;

// The name fills three of the four strings, so d.Name in the searches below holds the drive letter
// with its colon.
DirectoryEntry Drive(const std::string& name, int kind) { return {name, name, "", name, kind}; }

TEST(FreeDiskMegabytes, AsksTheVolumeOfTheDriveLetter) {
  auto root = platform::FreeSpaceBytes("/");
  ASSERT_TRUE(root.has_value());
  // Both readings are in whole megabytes of 1048576 bytes. They are taken one after the other
  // while other programs may write to the disk, so they may differ by up to 64.
  EXPECT_NEAR(double(browsers::FreeDiskMegabytes(Drive("C:", browsers::kKindFixedDrive))),
              double(*root / 1048576), 64.0);
  // An entry without a drive name counts as having no space instead of failing.
  EXPECT_EQ(browsers::FreeDiskMegabytes(Drive("", browsers::kKindFixedDrive)), 0u);

  platform::fakes::ScratchFolder folder;
  auto cue = cdimage::Write(folder.Path(), "disc", {{150}, {150}});
  cdimage::Drives drives({cue});
  // A disc image has no file system to ask.
  EXPECT_EQ(browsers::FreeDiskMegabytes(Drive(cdimage::Drives::DriveOf(cue), 3)), 0u);
}

TEST(FindFixedDriveWithSpace, TakesTheFirstFixedDriveWithRoom) {
  const std::vector<DirectoryEntry> drives = {
      Drive("D:", browsers::kKindRemovableDrive), Drive("E:", browsers::kKindCdromDrive),
      Drive("F:", browsers::kKindNetworkDrive),   Drive("G:", browsers::kKindOtherDrive),
      Drive("H:", browsers::kKindFixedDrive),     Drive("I:", browsers::kKindFixedDrive),
      Drive("J:", browsers::kKindFixedDrive)};
  // The four drives that are not fixed come first and have plenty of room, so a search that
  // ignored the kind would answer "D:/" for each need up to 9000.
  const std::map<std::string, uint32_t> free = {{"D:", 9000}, {"E:", 9000}, {"F:", 9000},
                                                {"G:", 9000}, {"H:", 100},  {"I:", 700},
                                                {"J:", 9000}};
  // at() throws for a name outside the table, so the search can only measure the drives it was
  // given.
  auto measure = [&](const DirectoryEntry& d) { return free.at(d.Name); };
  // A need equal to the free space is met: 700 still takes I:, while 701 passes over H: (100) and
  // I: (700) to J:. A need of 100 stops at H:, and 9001 fits nowhere and gives an empty string.
  const std::vector<std::pair<uint32_t, std::string>> cases = {
      {650, "I:/"}, {700, "I:/"}, {701, "J:/"}, {100, "H:/"}, {9001, ""}};
  for (const auto& [needed, expected] : cases)
    EXPECT_EQ(browsers::FindFixedDriveWithSpace(needed, drives, measure), expected) << needed;
}

TEST(FindFixedDriveWithSpace, FindsTheRootFileSystemOfThisMachine) {
  EXPECT_EQ(browsers::FindFixedDriveWithSpace(0), "C:/");  // "/" is always drive C
  EXPECT_EQ(browsers::FindFixedDriveWithSpace(UINT32_MAX), "");
}

class CollectFiles : public ::testing::Test {
 protected:
  // Each size has its own decimal place or leading digit, so a wrong total tells which file was
  // counted or missed. "c.mp3x" and "d.mp" nearly match the pattern, and "loop" links back to the
  // top folder, where following it would collect the same files again.
  void SetUp() override {
    std::filesystem::create_directories(folder / "sub/deeper");
    Make("a.Wav", 1);
    Make("b.MP3", 20);
    Make("c.mp3x", 300);
    Make("d.mp", 400);
    Make("e.txt", 500);
    Make("z.mp3", 4000);
    Make("sub/x.mp3", 50000);
    Make("sub/deeper/y.wav", 600000);
    std::filesystem::create_directory_symlink(folder.Path(), folder / "loop");
  }
  void Make(const std::string& name, size_t bytes) {
    // The temporary stream closes at the end of the statement, so the full size is on disk before
    // a test reads it.
    std::ofstream(folder / name) << std::string(bytes, 'x');
  }
  platform::fakes::ScratchFolder folder;
};

TEST_F(CollectFiles, TakesMusicFilesDepthFirstWithTheirSizes) {
  // The call must append to the list and add to the total, so both start with something in them.
  std::vector<std::string> list = {"kept"};
  uint64_t total = 7;
  // The cut is the length of the folder's path plus one for the slash, which leaves paths relative
  // to the folder.
  browsers::CollectFiles(folder.Path(), int(folder.Path().size()) + 1, "(mp3)|(wav)", list, total);
  // At each level the subfolders come before the folder's own files. The pattern ignores case, as
  // "a.Wav" shows, and has to match the whole extension, which keeps out "c.mp3x".
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "sub/deeper/y.wav", "sub/x.mp3", "a.Wav",
                                            "b.MP3", "z.mp3"}));
  EXPECT_EQ(total, 7u + 600000 + 50000 + 1 + 20 + 4000);
}

TEST_F(CollectFiles, AllOnesTotalWantsNoSizes) {
  std::vector<std::string> list;
  // This value is a mark and not a number to add to: it comes back unchanged although five files
  // are found.
  uint64_t total = browsers::kSizesNotWanted;
  browsers::CollectFiles(folder.Path(), 0, "(mp3)|(wav)", list, total);
  EXPECT_EQ(total, browsers::kSizesNotWanted);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list.front(), folder / "sub/deeper/y.wav");
}

TEST_F(CollectFiles, OversizedCutAndBadPattern) {
  std::vector<std::string> list;
  uint64_t total = 0;
  // The cut is longer than the path. The file still gets its entry, but as an empty string.
  browsers::CollectFiles(folder / "sub/deeper", 100000, "wav", list, total);
  EXPECT_EQ(list, std::vector<std::string>{""});
  EXPECT_THROW(browsers::CollectFiles(folder.Path(), 0, "(mp3", list, total), boost::regex_error);
  // The entry from the oversized cut is still in the list and would hide whether the missing
  // folder adds anything.
  list.clear();
  browsers::CollectFiles(folder / "missing", 0, "(mp3)|(wav)", list, total);
  EXPECT_TRUE(list.empty());
}

}  // namespace
