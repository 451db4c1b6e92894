// The playlist page: the playlist folder listed, a .m3u opened into the playlist file lister
// with its capacity bar, and songs dragged from the archive lister into it at the drop place.
#include <fstream>
#include <sstream>

#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

class PlaylistPage : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    a = Song("a440.wav", {440, 30});
    b = Song("b660.wav", {660, 60});
    fs::create_directories(playlists / "New");
    std::ofstream(playlists / "New" / "mix.m3u", std::ios::binary) << b << "\r\n" << a << "\r\n";
  }
  // Opens the playlist page, its working folder, and its first playlist ("mix.m3u") into the
  // file lister.
  void OpenMix() {
    session.input().Click(At(kPlaylistPage));
    Settle();
    const Image lister = Shot(kLister);
    // The playlist tree's first row: the working folder "New" inside the playlist folder.
    session.input().Click(At(Row(60, playlistTreeTop, 0)));
    ASSERT_TRUE(Changes(kLister, lister)) << "the playlist folder was not listed";
    Settle();
    const Image files = Shot(kFileLister);
    session.input().DoubleClick(At(ListerRow(0)));
    ASSERT_TRUE(Changes(kFileLister, files)) << "the playlist did not open";
    Settle();
  }
  // The current list as the program keeps it in the user folder.
  std::vector<std::string> WorkingList() {
    std::ifstream in(session.UserFolder() / "temp.m3u", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
  }
  std::string a, b;
};

TEST_F(PlaylistPage, OpeningAPlaylistFillsTheFileListerAndItsCapacityBar) {
  Open();
  const Image bar = Shot(kTimeList), name = Shot(kPlaylistName);
  OpenMix();
  for (int row = 0; row < 2; ++row) EXPECT_GT(Drawn(Rect{kFileLister.x, kFileLister.y + row * kRowHeight, 200, kRowHeight}), 20);
  EXPECT_EQ(Drawn(Rect{kFileLister.x, kFileLister.y + 2 * kRowHeight, 200, kRowHeight}), 0);
  EXPECT_TRUE(Changes(kTimeList, bar, 10)) << "the capacity bar shows no total";
  EXPECT_TRUE(Changes(kPlaylistName, name, 10)) << "the playlist's name is not shown";
  EXPECT_EQ(WorkingList(), (std::vector<std::string>{b, a}));

  // A double click in the file lister plays that entry.
  session.input().DoubleClick(At(FileListerRow(1)));
  EXPECT_TRUE(Hears(440)) << Heard();
}

// An entry whose file was renamed since the list was saved is named in a box and skipped; the
// next song plays.
TEST_F(PlaylistPage, AnEntryWhoseFileWasRenamedIsNamedAndSkipped) {
  const std::string renamed = (session.MusicFolder() / "renamed away.mp3").string();
  std::ofstream(playlists / "New" / "mix.m3u", std::ios::binary) << renamed << "\r\n" << a << "\r\n";
  Open();
  OpenMix();
  session.input().DoubleClick(At(FileListerRow(0)));
  ASSERT_TRUE(session.AnswerMessageBox("Play")) << session.Output();
  EXPECT_NE(session.Output().find("[Play] This song cannot be played and is skipped: " + renamed),
            std::string::npos)
      << session.Output();
  EXPECT_TRUE(Hears(440)) << Heard();
}

// Pixels of the capacity bar drawn in red (the total no longer fits on a CD) and in the
// colour of a total that fits (blue).
int RedPixels(const Image& bar) {
  int red = 0;
  for (size_t i = 0; i + 2 < bar.rgb.size(); i += 3) red += bar.rgb[i] > 150 && bar.rgb[i + 1] < 90 && bar.rgb[i + 2] < 90;
  return red;
}

TEST_F(PlaylistPage, ATotalLongerThanACdShowsInTheWarningColour) {
  // 1,700 entries of a one-second song count three seconds each: 85 minutes, over 80.
  const std::string short_song = Song("short.wav", {440, 1});
  {
    std::ofstream long_list(playlists / "New" / "long.m3u", std::ios::binary);
    for (int i = 0; i < 1700; ++i) long_list << short_song << "\r\n";
  }
  Open();
  OpenMix();  // "long" sorts before "mix": the first row opened is the long list
  const Image bar = Shot(kTimeList);
  EXPECT_GT(RedPixels(bar), 10) << "85 minutes do not show as too long";
  // The short list fits: no red.
  const Image long_bar = bar;
  session.input().DoubleClick(At(ListerRow(1)));
  ASSERT_TRUE(Changes(kTimeList, long_bar, 10));
  Settle();
  EXPECT_EQ(RedPixels(Shot(kTimeList)), 0);
}

// A list of thousands of lines has its rows built in parts at once: they still come in the
// list's order, each playing its own song, and the total counts them all.
TEST_F(PlaylistPage, AListOfThousandsOfSongsOpensInOrderWithItsTotal) {
  const std::string short_song = Song("short.wav", {440, 1});
  const int lines = 3000;
  {
    std::ofstream long_list(playlists / "New" / "long.m3u", std::ios::binary);
    long_list << b << "\r\n";
    for (int i = 1; i < lines; ++i) long_list << short_song << "\r\n";
  }
  Open();
  OpenMix();  // "long" sorts before "mix"
  EXPECT_GT(RedPixels(Shot(kTimeList)), 10) << "about 150 minutes do not show as too long";
  const std::vector<std::string> working = WorkingList();
  ASSERT_EQ(working.size(), size_t(lines));
  EXPECT_EQ(working.front(), b);
  session.input().DoubleClick(At(FileListerRow(0)));
  EXPECT_TRUE(Hears(660)) << Heard();
  session.input().DoubleClick(At(FileListerRow(2)));
  EXPECT_TRUE(Hears(440)) << Heard();
}

TEST_F(PlaylistPage, ASongDraggedFromTheArchiveListerJoinsAtTheDropPlace) {
  fs::create_directories(archive / "Album");
  const std::string d = (archive / "Album" / "d550.wav").string();
  ASSERT_TRUE(WriteToneWav(d, {550, 10}));
  Open();
  OpenMix();
  // Back on the archive page, the folder "Album" (the tree's first row) fills the lister.
  session.input().Click(At(kArchivePage));
  Settle();
  ASSERT_TRUE(ListsFolder(0)) << "the album was not listed";
  const Image files = Shot(kFileLister);
  // d550.wav dropped on the list's second row goes before it.
  session.input().Drag(At(ListerRow(0)), At(FileListerRow(1)), kNone, 20);
  EXPECT_TRUE(Changes(kFileLister, files)) << "the list did not change";
  EXPECT_TRUE(WaitFor([&] { return WorkingList().size() == 3; })) << WorkingList().size();
  EXPECT_EQ(WorkingList(), (std::vector<std::string>{b, d, a}));
}

}  // namespace
}  // namespace journey::main_window
