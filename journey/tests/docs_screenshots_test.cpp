// The README's pictures: the archive page, the explorer page with a CD image, the playlist page
// with a filled list, and a button's quick tip, written to build/docs (copied to docs/ by hand, see README.md).
#include <fstream>

#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

class DocsScreenshots : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    fs::create_directories(archive / "Evening");
    for (const char* name : {"Blue Hour.mp3", "Harbour Lights.wav", "Slow River.mp3", "Tea at Five.wav"})
      Song(name, {440, 2});
    a = Song("Morning Walk.wav", {440, 150});
    b = Song("Northern Road.mp3", {660, 200});
    fs::create_directories(playlists / "New");
    std::ofstream(playlists / "New" / "Sunday.m3u", std::ios::binary) << a << "\r\n" << b << "\r\n";
    session.SetCdImages({WriteCdImage(session.Root().string(), "Live", {{330, 95}, {550, 180}, {770, 60}})});
  }
  // Saves the window as docs/<name>.png; gives the picture.
  Image Save(const std::string& name) {
    Settle();
    Image shot = session.SaveScreenshot(window.area, std::string(TG_SCREENSHOT_DIR) + "/" + name + ".png");
    EXPECT_TRUE(fs::exists(std::string(TG_SCREENSHOT_DIR) + "/" + name + ".png"));
    return shot;
  }
  std::string a, b;
};

TEST_F(DocsScreenshots, ArchiveExplorerAndPlaylistPages) {
  Open();
  session.input().Click(At(ListerRow(1)));
  const Image archive_page = Save("archive-page");

  session.input().Click(At(kComputerPage));
  Settle();
  session.input().Click(At(Row(60, explorerTreeTop, 1, kExplorerRowHeight)));  // the CD image's drive
  const Image explorer_page = Save("explorer-page");

  session.input().Click(At(kPlaylistPage));
  Settle();
  session.input().Click(At(Row(60, playlistTreeTop, 1)));
  Settle();
  session.input().DoubleClick(At(ListerRow(0)));
  const Image playlist_page = Save("playlist-page");

  // Three different pages, not one picture three times.
  EXPECT_GT(DifferingPixels(archive_page, explorer_page), 1000);
  EXPECT_GT(DifferingPixels(explorer_page, playlist_page), 1000);
}

// The name box of a rename: F2 on an archive song opens it over the song's row, with the name
// chosen, in the list's own look and inside the list.
TEST_F(DocsScreenshots, TheNameBox) {
  Open();
  session.input().Click(At(ListerRow(2)));
  Settle();
  const Image before = Shot(kLister);
  session.input().Key("F2");
  ASSERT_TRUE(Changes(kLister, before)) << "no name box\n" << session.Output();
  Save("name-box");
  session.input().Key("Escape");
  Settle();

  // In the narrower archive tree the box keeps inside the tree: nothing right of it changes.
  const int treeRight =
      session.StagedNumber("LV_Archiv", "X") + session.StagedNumber("LV_Archiv", "Width");
  ASSERT_GT(treeRight, 100);
  const Rect tree{9, archiveTreeTop, treeRight - 9, 2 * kRowHeight};
  const Rect beside{treeRight, archiveTreeTop, 20, 2 * kRowHeight};
  session.input().Click(ArchiveTreeRow(0));  // "Evening"
  Settle();
  const Image treeBefore = Shot(tree), besideBefore = Shot(beside);
  session.input().Key("F2");
  ASSERT_TRUE(Changes(tree, treeBefore)) << "no name box in the tree\n" << session.Output();
  Settle();  // the box drawn whole
  EXPECT_EQ(DifferingPixels(Shot(beside), besideBefore), 0) << "the name box reaches past the tree";
  session.input().Key("Escape");
}

TEST_F(DocsScreenshots, AQuickTip) {
  Open();
  session.input().Move(At({kPlay.x + 2, kPlay.y + 2}));
  auto tip = session.screen().WaitForWindow("QuickTip");
  ASSERT_TRUE(tip) << "no tip";
  session.screen().WaitForPainted(window, tip->area, Seconds(0.25));
  // The tip with the buttons under it, cut from the screen.
  const int top = tip->area.y - 70, bottom = window.area.y + window.area.height;
  const Rect area{window.area.x, top, std::max(340, tip->area.x + tip->area.width + 40 - window.area.x),
                  bottom - top};
  const std::string file = std::string(TG_SCREENSHOT_DIR) + "/quick-tip.png";
  const Image shot = session.SaveScreenshot(area, file);
  EXPECT_TRUE(fs::exists(file));
  const Rect inShot{tip->area.x - area.x, tip->area.y - area.y, tip->area.width, tip->area.height};
  EXPECT_GT(inShot.width * inShot.height -
                PixelsOfColour(shot, inShot, shot.Rgb(inShot.x + 1, inShot.y + 1), 10),
            20)
      << "the tip shows no words";
}

}  // namespace
}  // namespace journey::main_window
