// Refreshing and switching pages: the tree's chosen folder, the list in the middle and the
// list's heading always tell of the same place.
#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

// The archive page's selector while the computer page is open: below the page, second from
// the bottom of the bar.
constexpr Point kArchivePageFromBelow{60, 363};

class Refresh : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    // "New" is the working folder the program keeps in the archive; "Many" sorts before it.
    fs::create_directories(archive / "Many");
    fs::create_directories(archive / "New");
    Song("Many/many.wav", {440, 2});
    Song("New/new one.wav", {440, 2});
    Song("New/new two.wav", {440, 2});
  }
  Rect ArchiveTree() const { return {9, archiveTreeTop, 198, 2 * kRowHeight}; }
  bool Same(const Image& before, const Rect& area) {
    Settle();
    return DifferingPixels(before, Shot(area), 24) == 0;
  }
};

// F5 in the archive tree with its last folder chosen: that folder stays chosen, and the list
// still shows it.
TEST_F(Refresh, F5KeepsTheChosenFolderChosenAndListed) {
  Open();
  ASSERT_TRUE(ListsFolder(1));  // New
  const Image tree = Shot(ArchiveTree()), list = Shot(kLister);
  session.input().Key("F5");
  EXPECT_TRUE(Same(tree, ArchiveTree())) << "the tree's highlight moved";
  EXPECT_TRUE(Same(list, kLister)) << "the list changed";
}

// Back on the archive page after the computer page listed a drive, the list and its heading
// are the archive's chosen folder again.
TEST_F(Refresh, APageSwitchBringsBackThePagesListAndHeading) {
  Open();
  ASSERT_TRUE(ListsFolder(1));  // New
  const Image heading = Shot(kListerHeader), list = Shot(kLister);
  session.input().Click(At(kComputerPage));
  Settle();
  session.input().Click(At(Row(60, explorerTreeTop, 0, kExplorerRowHeight)));  // the first drive
  ASSERT_TRUE(Changes(kListerHeader, heading)) << "the computer's list did not show";
  Settle();
  session.input().Click(At(kArchivePageFromBelow));
  EXPECT_TRUE(WaitFor([&] { return DifferingPixels(heading, Shot(kListerHeader), 24) == 0; }))
      << "the heading still names the computer";
  EXPECT_TRUE(Same(list, kLister)) << "the list is not the archive's chosen folder";
}

// The computer page opened for the first time, with no drive chosen: the middle shows the
// computer's own heading and list (the drives hold no songs), not the archive's folder.
TEST_F(Refresh, TheComputerPageWithNothingChosenShowsItsOwnListAndHeading) {
  Open();
  ASSERT_TRUE(ListsFolder(1));  // New
  ASSERT_GT(Drawn(ListerRowArea(0)), 20) << "the archive's songs are not listed";
  const Image heading = Shot(kListerHeader);
  const Rect tree{9, explorerTreeTop, 198, 3 * kExplorerRowHeight};
  const Image archiveTree = Shot(tree);
  session.input().Click(At(kComputerPage));
  ASSERT_TRUE(Changes(tree, archiveTree)) << "the computer page did not open";
  Settle();
  EXPECT_GT(DifferingPixels(heading, Shot(kListerHeader), 24), 20)
      << "the heading still names the archive";
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(Drawn(ListerRowArea(row)), 0) << "the archive's song " << row + 1 << " still shows";
}

}  // namespace
}  // namespace journey::main_window
