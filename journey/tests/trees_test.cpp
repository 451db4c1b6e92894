// The folder trees with real input: a playlist folder dragged onto another moves into it on
// disk (and not into itself), and while a song is dragged over the archive tree a bar covers
// the folder under the pointer, and only that one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "journey/fixtures.h"
#include "journey/session.h"
#include "journey/wait.h"

namespace journey {
namespace {

namespace fs = std::filesystem;

// Places in the main window as the shipped skin lays it out: the playlists page's selector and
// the listing area's first row. A tree's rows begin one pixel below its list view, which the
// shipped database places; rows are 17 pixels apart.
constexpr Point kPlaylistsPage{60, 383};
constexpr int kRowPitch = 17;
constexpr int kTreeTextX = 60;
constexpr Point kFirstListerRow{300, 104};

// The Y of a list view's section in the staged database; -1 when it has none.
int ViewY(const Session& session, const std::string& view) {
  std::ifstream database(session.ProgramFolder() / "zrtdb.txt");
  bool inside = false;
  for (std::string line; std::getline(database, line);) {
    if (line.rfind("(", 0) == 0) inside = line == "(" + view;
    if (inside && line.rfind(".Y = ", 0) == 0) return std::stoi(line.substr(5));
  }
  return -1;
}

int RowMiddle(int rowsY, int row) { return rowsY + row * kRowPitch + kRowPitch / 2; }
// The band of a tree row right of where the drag icon can stand.
Rect TreeRowBand(const TopWindow& window, int rowsY, int row) {
  return {window.area.x + 120, window.area.y + rowsY + row * kRowPitch + 3, 80, kRowPitch - 6};
}

class Trees : public ::testing::Test {
 protected:
  void Launch() {
    ASSERT_TRUE(session.Ready()) << session.Problem();
    ASSERT_TRUE(session.Start());
    window = session.WaitForMainWindow();
    ASSERT_TRUE(window) << session.Output();
    archiveRowsY = ViewY(session, "LV_Archiv") + 1;  // the archive page is shown at start
    playlistRowsY = ViewY(session, "LV_Playlist") + 1;
    ASSERT_GT(archiveRowsY, 0);
    ASSERT_GT(playlistRowsY, 0);
  }
  Point At(int x, int y) const { return window->At(x, y); }

  Session session;
  std::optional<TopWindow> window;
  int archiveRowsY = -1, playlistRowsY = -1;
};

TEST_F(Trees, APlaylistFolderDraggedOntoAnotherMovesIntoItButNeverIntoItself) {
  const fs::path lists = session.MusicFolder() / "Playlists";
  fs::create_directories(lists / "Alpha" / "Inner");
  fs::create_directories(lists / "Beta");
  fs::create_directories(lists / "Gamma");
  Launch();
  session.input().Click(At(kPlaylistsPage.x, kPlaylistsPage.y));
  // Rows: Playlists (the folder itself), Alpha, Beta, Gamma, New (the working folder). Alpha
  // onto Beta moves it.
  session.input().Drag(At(kTreeTextX, RowMiddle(playlistRowsY, 1)),
                       At(kTreeTextX, RowMiddle(playlistRowsY, 2)));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(lists / "Beta" / "Alpha" / "Inner"); }))
      << session.Output();
  EXPECT_FALSE(fs::exists(lists / "Alpha"));
  // Rows: Playlists, Beta, Gamma, New; Beta opened: Playlists, Beta, Alpha, Gamma, New. Beta
  // onto its own Alpha is refused. Presses stand far apart, so that none makes a double click
  // with the one before.
  session.input().Click(At(16, RowMiddle(playlistRowsY, 1)));
  session.input().Drag(At(kTreeTextX + 40, RowMiddle(playlistRowsY, 1)),
                       At(kTreeTextX, RowMiddle(playlistRowsY, 2)));
  // Gamma onto Beta moves; once it has, the refused drop before it has been dealt with too.
  session.input().Drag(At(kTreeTextX, RowMiddle(playlistRowsY, 3)),
                       At(kTreeTextX, RowMiddle(playlistRowsY, 1)));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(lists / "Beta" / "Gamma"); })) << session.Output();
  EXPECT_TRUE(fs::exists(lists / "Beta" / "Alpha" / "Inner"));
  EXPECT_FALSE(fs::exists(lists / "Beta" / "Alpha" / "Beta"));
}

TEST_F(Trees, TheArchiveTreesDropBarCoversTheFolderUnderThePointer) {
  const fs::path archive = session.MusicFolder() / "Archive";
  for (const char* folder : {"Jazz", "Rock"}) fs::create_directories(archive / folder);
  ASSERT_TRUE(WriteToneWav((archive / "Rock" / "song.wav").string(), {.hz = 440, .seconds = 2}));
  Launch();
  // Rows: Jazz, New (the working folder), Rock. Rock's songs fill the lister.
  session.input().Click(At(kTreeTextX, RowMiddle(archiveRowsY, 2)));
  // The lister takes the focus (a click below its rows), so the tree draws its rows plainly.
  session.input().Click(At(kFirstListerRow.x, 300));
  const Image before = session.screen().WaitForPainted(*window, session.screen().Bounds(), Seconds(0.2));
  session.input().Move(At(kFirstListerRow.x, kFirstListerRow.y));
  session.input().Press(Button::Left);
  for (int x = 280; x >= 100; x -= 30) session.input().Move(At(x, RowMiddle(archiveRowsY, 1)));
  const auto shows = [&](int row) {
    return DifferingPixels(before, session.screen().Capture(),
                           TreeRowBand(*window, archiveRowsY, row)) > 100;
  };
  EXPECT_TRUE(WaitFor([&] { return shows(1); })) << "no bar over the folder under the pointer";
  EXPECT_FALSE(shows(0));
  EXPECT_FALSE(shows(2));
  // Below the rows the bar goes away.
  session.input().Move(At(100, 300));
  EXPECT_TRUE(WaitFor([&] { return !shows(1); }));
  session.input().Release(Button::Left);
}

}  // namespace
}  // namespace journey
