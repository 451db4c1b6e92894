// The explorer page: the drives, a CD image named in TUNEGARDEN_CD_IMAGES shown as a CD drive
// with its tracks, and a track played by a double click.
#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

class ExplorerPage : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    cue = WriteCdImage(session.Root().string(), "disc", {{330, 6}, {990, 6}});
    ASSERT_FALSE(cue.empty());
    session.SetCdImages({cue});
  }
  // The explorer tree's rows: "(C:)" first, the CD image's drive next.
  Point CdDrive() const { return Row(60, explorerTreeTop, 1, kExplorerRowHeight); }
  std::string cue;
};

TEST_F(ExplorerPage, ShowsTheDrivesAndTheImagesTracksAndADoubleClickPlaysATrack) {
  Song("a440.wav", {440, 5});
  Open();
  const Rect tree{9, explorerTreeTop, 198, 3 * kExplorerRowHeight};
  const Image archive_tree = Shot(tree);
  session.input().Click(At(kComputerPage));
  ASSERT_TRUE(Changes(tree, archive_tree)) << "the explorer page did not open";
  Settle();
  // Two drives: the root file system and the CD image; nothing in a third row.
  EXPECT_GT(Drawn({30, explorerTreeTop, 100, kExplorerRowHeight}), 20);
  EXPECT_GT(Drawn({30, explorerTreeTop + kExplorerRowHeight, 100, kExplorerRowHeight}), 20);

  const Image lister = Shot(kLister);
  session.input().Click(At(CdDrive()));
  ASSERT_TRUE(Changes(kLister, lister)) << "the drive's tracks did not show";
  Settle();
  for (int row = 0; row < 2; ++row) EXPECT_GT(Drawn(ListerRowArea(row)), 20) << "track " << row + 1;
  EXPECT_EQ(Drawn(ListerRowArea(2)), 0);

  session.input().DoubleClick(At(ListerRow(1)));
  EXPECT_TRUE(Hears(990)) << "track 2: " << Heard();
  session.input().DoubleClick(At(ListerRow(0)));
  EXPECT_TRUE(Hears(330)) << "track 1: " << Heard();
}

}  // namespace
}  // namespace journey::main_window
