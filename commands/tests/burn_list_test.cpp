// The burn list: archive folders reappear under the staging folder, playlist files lie side by
// side in it, names are cut to 60 characters, nothing passes the limit, and no two files share a
// target. The list file holds CR LF pairs of source and target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "commands/player_command.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/temporary_places.h"
#include "platform/places/places.h"
#include "playlists/current_playlist.h"

namespace commands {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF pairs as they are on every platform. A file that cannot be opened
// reads as empty text.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every build empties the staging folder, so the places are moved to temporary ones before the
// first test runs.
class BurnListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::fakes::UseTemporaryPlaces(); }
  void SetUp() override {
    staging_ = platform::Places::Get().BurnStagingFolder();
    // The sum is shared by the whole program and decides whether a playlist's sizes are checked,
    // so a value left by another test would change the result.
    playlists::CurrentPlaylist::State().TotalBytes = 0;
  }
  std::string File(const std::string& relative, std::size_t bytes = 10) {
    const fs::path path = fs::path(music_.Path()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << std::string(bytes, 'x');
    return path.string();
  }
  // True means that the limit left something out. The source's name selects the rules for the
  // targets. The default limit is 650 MB (650 * 1048576).
  bool Build(const std::string& source, const std::vector<std::string>& items,
             uint64_t limit = 681574400) {
    player_.sourceName = source;
    targets_.clear();
    return player_.BuildBurnList(items, targets_, limit, staging_out_);
  }
  std::string ListText() { return ReadAll(player_.burnListPath); }

  platform::fakes::ScratchFolder music_;
  PlayerCommand player_;
  std::vector<std::string> targets_;
  std::string staging_, staging_out_;
};

// The folder's own name is kept below the staging folder even when the item ends in a slash, and
// the picture is not listed. The files come in byte order of their full paths, so
// "Rock/Live/b.wav" stands before "Rock/a.mp3", as "L" sorts before "a".
TEST_F(BurnListTest, ArchiveFoldersReappearUnderTheStagingFolder) {
  const std::string a = File("Rock/a.mp3"), b = File("Rock/Live/b.wav");
  File("Rock/cover.jpg");
  EXPECT_FALSE(Build("C_Archiv", {music_ / "Rock/"}));
  EXPECT_EQ(staging_out_, staging_);
  EXPECT_EQ(player_.stagingFolder, staging_);
  EXPECT_FALSE(player_.burnListFailed);
  ASSERT_EQ(targets_.size(), 2u);
  const std::string& first = a < b ? a : b;
  const std::string& second = a < b ? b : a;
  EXPECT_EQ(ListText(), first + "\r\n" + staging_ + first.substr(music_.Path().size()) + "\r\n" +
                            second + "\r\n" + staging_ + second.substr(music_.Path().size()) + "\r\n");
  EXPECT_TRUE(fs::is_directory(staging_ + "/Rock/Live"));
  EXPECT_EQ(player_.burnListPath, platform::Places::Get().StateFolder() + "/burnfertig.tmp");
}

// One takes 600 of the 1000 bytes and Two would make 1200. Three would still fit with 610, but
// nothing is taken after the first folder that does not.
TEST_F(BurnListTest, AFolderThatPassesTheLimitIsLeftOutWithAllThatFollows) {
  File("One/a.mp3", 600);
  File("Two/b.mp3", 600);
  File("Three/c.mp3", 10);
  EXPECT_TRUE(Build("C_Archiv", {music_ / "One", music_ / "Two", music_ / "Three"}, 1000));
  ASSERT_EQ(targets_.size(), 1u);
  EXPECT_EQ(targets_[0], staging_ + "/One/a.mp3");
}

// Both songs would become song.mp3, so the second gets a number before its extension. The 75
// letters of the long name are cut to 60, not counting ".wav".
TEST_F(BurnListTest, PlaylistFilesLieSideBySideAndNeverShareATarget) {
  const std::string x = File("A/song.mp3"), y = File("B/song.mp3");
  const std::string longName = File("C/" + std::string(75, 'n') + ".wav");
  EXPECT_FALSE(Build("C_PlaylistFileLister", {x, y, longName}));
  EXPECT_EQ(targets_, (std::vector<std::string>{staging_ + "/song.mp3", staging_ + "/song000.mp3",
                                                 staging_ + "/" + std::string(60, 'n') + ".wav"}));
}

// Sizes are read only once the playlist as a whole is known to be too large.
TEST_F(BurnListTest, ATooLargePlaylistIsCutAtTheFileThatPassesTheLimit) {
  // The files hold 810 bytes, but a stored sum of 500 is believed and all three are listed. With
  // 810 stored the sizes are added up: 400 fits, 800 passes 600, and c is dropped too although it
  // is small.
  const std::string a = File("a.mp3", 400), b = File("b.mp3", 400), c = File("c.mp3", 10);
  playlists::CurrentPlaylist::State().TotalBytes = 500;  // as last summed: fits
  EXPECT_FALSE(Build("C_PlaylistFileLister", {a, b, c}, 600));
  EXPECT_EQ(targets_.size(), 3u);
  playlists::CurrentPlaylist::State().TotalBytes = 810;
  EXPECT_TRUE(Build("C_PlaylistFileLister", {a, b, c}, 600));
  EXPECT_EQ(targets_, std::vector<std::string>{staging_ + "/a.mp3"});
}

// A source that is neither the archive nor the playlist still gets a fresh, empty staging folder,
// and its build returns false.
TEST_F(BurnListTest, EveryBuildEmptiesTheStagingFolderAndOtherSourcesListNothing) {
  fs::create_directories(staging_);
  std::ofstream(staging_ + "/left.mp3") << "old";
  EXPECT_FALSE(Build("C_ExplorerLister", {File("a.mp3")}));
  EXPECT_TRUE(targets_.empty());
  EXPECT_FALSE(fs::exists(staging_ + "/left.mp3"));
  EXPECT_TRUE(fs::is_directory(staging_));
  EXPECT_EQ(ListText(), "");
}

// The extension starts at the last dot, and a name without one gains a dot. In the last case the
// two-byte letter would straddle byte 60, so it is dropped whole and 59 bytes remain.
TEST(BurnTargetName, CutsTheBaseNameAndKeepsTheExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"a.mp3", "a.mp3"},
      {std::string(75, 'b') + ".mp3", std::string(60, 'b') + ".mp3"},
      {"no dot", "no dot."},
      {"x.y.wav", "x.y.wav"},
      {std::string(59, 'c') + "\xc3\xa9" + "d.mp3", std::string(59, 'c') + ".mp3"},
  };
  for (const auto& [name, target] : cases) EXPECT_EQ(BurnTargetName(name), target) << name;
}

}  // namespace
}  // namespace commands
