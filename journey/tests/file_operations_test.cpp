// File operations from the window: the trash, renaming in place, new folders, copies by drag and
// drop, saving the playlist through the (scripted) save dialog and at exit, and choosing the
// archive folder. zenity is a stand-in script on the program's PATH that answers from a file.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace journey {
namespace {

// Window-relative places of the shipped skin (750 x 540).
constexpr Point kArchiveRow0{70, 128};   // first folder row of the archive tree (17 high)
constexpr int kTreeRow = 17;
constexpr Point kListerRow0{300, 104};   // first row of the listing area (17 high)
constexpr int kListerRowHeight = 17;
constexpr Point kTrash{730, 50};
constexpr Point kNewList{505, 480};
constexpr Point kSaveList{533, 480};
constexpr Point kBrowse{208, 363};
constexpr Point kClose{730, 20};
constexpr Rect kFolderLabel{9, 352, 186, 22};
constexpr Point kPlaylistsSelector{60, 383};  // while the archive page is open
constexpr Point kArchiveSelector{60, 97};     // while the playlist page is open
constexpr Point kPlaylistTreeRow0{70, 136};  // the playlist folder itself
constexpr Point kPlaylistTreeRow1{70, 153};  // its working folder "New"
constexpr Point kPlaylistBelowRows{600, 400};
constexpr Rect kListerRows{240, 96, 220, 17 * 6};

constexpr Rect kTreeRows{40, 120, 150, 17 * 8};
constexpr Point kArchiveExpander0{16, 128};     // the first row's open/close box
constexpr Point kMenuNewFolderInside{130, 160};  // in the tree menu opened on the first row

Point Row(Point first, int row, int height) { return {first.x, first.y + row * height}; }

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Light text pixels of a row band of the listing area: 0 for an empty row.
int TextPixels(const Image& window, int row) {
  const Rect band{kListerRows.x, kListerRows.y + row * kListerRowHeight, kListerRows.width,
                  kListerRowHeight};
  int count = 0;
  for (int y = band.y; y < band.y + band.height; ++y)
    for (int x = band.x; x < band.x + band.width; ++x)
      if ((window.Rgb(x, y) & 0xff) > 0x90) ++count;
  return count;
}

int ShownRows(Session& session, const TopWindow& window) {
  const Image shot = session.screen().Capture(window);
  int rows = 0;
  for (int row = 0; row < 6; ++row) rows += TextPixels(shot, row) > 20 ? 1 : 0;
  return rows;
}

// Rows of the archive tree that show a name.
int TreeRows(Session& session, const TopWindow& window) {
  const Image shot = session.screen().Capture(window);
  int rows = 0;
  for (int row = 0; row < 8; ++row) {
    int light = 0;
    for (int y = kTreeRows.y + row * kTreeRow; y < kTreeRows.y + (row + 1) * kTreeRow; ++y)
      for (int x = kTreeRows.x; x < kTreeRows.x + kTreeRows.width; ++x)
        if ((shot.Rgb(x, y) & 0xff) > 0x90) ++light;
    rows += light > 20 ? 1 : 0;
  }
  return rows;
}

// A journey over an archive of one album: ~/Music/Archive/Album with the given songs.
class ArchiveJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.Ready()) << session_.Problem();
    album_ = session_.MusicFolder() / "Archive/Album";
    fs::create_directories(album_);
  }
  void Song(const std::string& name, int hz) {
    ASSERT_TRUE(WriteToneMp3((album_ / name).string(), {double(hz), 2, 0.5}));
  }
  // Starts the program and opens the album in the archive lister.
  void OpenAlbum(int songs) {
    ASSERT_TRUE(session_.Start());
    auto window = session_.WaitForMainWindow();
    ASSERT_TRUE(window) << session_.Output();
    window_ = *window;
    session_.input().Click(window_.At(kArchiveRow0));
    ASSERT_TRUE(WaitFor([&] { return ShownRows(session_, window_) == songs; }))
        << "the album's songs are not listed\n" << session_.Output();
  }
  fs::path Trash() const { return session_.DataHome() / "Trash"; }
  // The program has read and acted on every event before (two pings answered).
  void ProgramCaughtUp() {
    ASSERT_TRUE(session_.screen().PingProgram(window_)) << "the program does not answer";
    ASSERT_TRUE(session_.screen().PingProgram(window_)) << "the program does not answer";
  }
  // Gives the main window the keyboard (no window manager does) and waits until it has it.
  void FocusMainWindow() {
    session_.input().Focus(window_);
    ASSERT_TRUE(WaitFor([&] { return session_.screen().HasKeyboard(window_); }))
        << "the main window did not get the keyboard";
  }

  Session session_;
  TopWindow window_;
  fs::path album_;
};

TEST_F(ArchiveJourney, DeleteAndTheTrashButtonSendSongsToTheTrash) {
  Song("one.mp3", 440);
  Song("two.mp3", 550);
  OpenAlbum(2);
  session_.input().Click(window_.At(kListerRow0));
  session_.input().Key("Delete");
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(album_ / "one.mp3"); })) << session_.Output();
  EXPECT_TRUE(fs::exists(Trash() / "files/one.mp3"));
  const std::string info = Read(Trash() / "info/one.mp3.trashinfo");
  EXPECT_NE(info.find("Path=" + (album_ / "one.mp3").string()), std::string::npos) << info;
  EXPECT_TRUE(WaitFor([&] { return ShownRows(session_, window_) == 1; }));

  // A press on the trash button deletes what the focused list has chosen.
  session_.input().Click(window_.At(kListerRow0));
  WaitFor([] { return false; }, Seconds(0.6));  // not a double click with the last press
  session_.input().Click(window_.At(kTrash));
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(album_ / "two.mp3"); })) << session_.Output();
  EXPECT_TRUE(fs::exists(Trash() / "files/two.mp3"));
  EXPECT_TRUE(WaitFor([&] { return ShownRows(session_, window_) == 0; }));
}

TEST_F(ArchiveJourney, ASongDroppedOnTheTrashGoesToTheTrash) {
  Song("one.mp3", 440);
  Song("two.mp3", 550);
  OpenAlbum(2);
  // The press chooses the row and starts the drag.
  session_.input().Drag(window_.At(Row(kListerRow0, 1, kListerRowHeight)), window_.At(kTrash));
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(album_ / "two.mp3"); })) << session_.Output();
  EXPECT_TRUE(fs::exists(Trash() / "files/two.mp3"));
  EXPECT_TRUE(fs::exists(Trash() / "info/two.mp3.trashinfo"));
  EXPECT_TRUE(fs::exists(album_ / "one.mp3"));
  EXPECT_TRUE(WaitFor([&] { return ShownRows(session_, window_) == 1; }));
}

// F2 opens the field on the row: Return renames (the extension stays), Escape leaves the name,
// a name that exists is refused with a message that says so.
TEST_F(ArchiveJourney, RenameInPlaceWithF2) {
  Song("one.mp3", 440);
  Song("taken.mp3", 550);
  OpenAlbum(2);
  const Rect field{kListerRows.x - 13, kListerRows.y, 240, 20};
  auto rename = [&](const std::string& typed, const std::string& key) {
    const Image before = session_.screen().Capture(window_);
    session_.input().Click(window_.At(kListerRow0));
    WaitFor([] { return false; }, Seconds(0.6));  // not a double click with the next press
    session_.input().Key("F2");
    EXPECT_TRUE(WaitFor([&] {
      return DifferingPixels(session_.screen().Capture(window_), before, field) > 50;
    })) << "no field opened on the row";
    session_.input().Type(typed);
    session_.input().Key(key);
  };
  rename("zzz", "Escape");
  // The program has acted on every key before: a rename would be done.
  ProgramCaughtUp();
  EXPECT_TRUE(fs::exists(album_ / "one.mp3"));
  EXPECT_FALSE(fs::exists(album_ / "zzz.mp3"));

  const std::string taken = Read(album_ / "taken.mp3");
  rename("taken", "Return");
  // The box says why (every box is also logged); both files stay as they were. (The box needs
  // the X server's core fonts: xfonts-base.)
  EXPECT_TRUE(WaitFor([&] {
    return session_.Output().find("[Files and folders] one.mp3 could not be renamed: the name "
                                  "taken.mp3 is already taken in its folder.") != std::string::npos;
  })) << session_.Output();
  EXPECT_TRUE(session_.AnswerMessageBox("Files and folders"));
  session_.input().Focus(window_);  // no window manager gives the keyboard back
  EXPECT_TRUE(fs::exists(album_ / "one.mp3"));
  EXPECT_EQ(Read(album_ / "taken.mp3"), taken);

  rename("renamed", "Return");
  EXPECT_TRUE(WaitFor([&] { return fs::exists(album_ / "renamed.mp3"); })) << session_.Output();
  EXPECT_FALSE(fs::exists(album_ / "one.mp3"));
}

// Insert in the archive tree makes a folder beside the chosen one; the tree's menu makes one
// inside it. Both appear on disk and in the tree.
TEST_F(ArchiveJourney, NewFolderAndNewSubFolderInTheArchiveTree) {
  Song("one.mp3", 440);
  OpenAlbum(1);
  EXPECT_EQ(TreeRows(session_, window_), 2);  // Album, New
  const Image before = session_.screen().Capture(window_);
  session_.input().Key("Insert");
  ASSERT_TRUE(WaitFor([&] {
    return DifferingPixels(session_.screen().Capture(window_), before, kTreeRows) > 50;
  })) << "no field opened";
  session_.input().Type("Fresh");
  session_.input().Key("Return");
  EXPECT_TRUE(WaitFor([&] { return fs::is_directory(album_.parent_path() / "Fresh"); }))
      << session_.Output();
  EXPECT_TRUE(WaitFor([&] { return TreeRows(session_, window_) == 3; }));

  const Image tree = session_.screen().Capture(window_);
  session_.input().RightClick(window_.At(kArchiveRow0));
  const auto menu = session_.screen().WaitForWindow("PopUp");
  ASSERT_TRUE(menu) << "no menu\n" << session_.Output();
  // The row lights under the pointer first; the click then takes it.
  session_.input().Move(window_.At(kMenuNewFolderInside));
  session_.screen().WaitForStill(menu->area);
  session_.input().Click(window_.At(kMenuNewFolderInside));
  ASSERT_TRUE(session_.screen().WaitForWindowGone("PopUp")) << "the menu stays";
  ASSERT_TRUE(WaitFor([&] {
    return DifferingPixels(session_.screen().Capture(window_), tree, kTreeRows) > 50;
  })) << "no field opened";
  // Without a window manager the keyboard stays with the closed menu: give it back.
  FocusMainWindow();
  session_.input().Type("Inner");
  session_.input().Key("Return");
  EXPECT_TRUE(WaitFor([&] { return fs::is_directory(album_ / "Inner"); })) << session_.Output();
  // Opening the album shows the new folder inside it.
  session_.input().Click(window_.At(kArchiveExpander0));
  EXPECT_TRUE(WaitFor([&] { return TreeRows(session_, window_) == 4; }));
}

// A "\\" is a byte of a name: deleting "..\\x.mp3" of an album, to the trash or for good, acts
// on that file and never on the "x.mp3" beside the album.
TEST_F(ArchiveJourney, ABackSlashInANameNeverLeadsADeleteToAnotherFile) {
  Song("..\\other.mp3", 440);
  Song("..\\victim.mp3", 550);
  const fs::path archive = album_.parent_path();
  ASSERT_TRUE(WriteToneMp3((archive / "other.mp3").string(), {660, 1, 0.5}));
  ASSERT_TRUE(WriteToneMp3((archive / "victim.mp3").string(), {770, 1, 0.5}));
  const std::string other = Read(archive / "other.mp3"), victim = Read(archive / "victim.mp3");
  OpenAlbum(2);
  session_.input().Click(window_.At(kListerRow0));
  session_.input().Key("Delete");
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(album_ / "..\\other.mp3"); }))
      << session_.Output();
  EXPECT_TRUE(fs::exists(Trash() / "files/..\\other.mp3"));
  EXPECT_TRUE(Read(archive / "other.mp3") == other) << "the song beside the album changed";
  EXPECT_TRUE(WaitFor([&] { return ShownRows(session_, window_) == 1; }));

  // Shift+Delete asks, then deletes that one file for good.
  WaitFor([] { return false; }, Seconds(0.6));  // not a double click with the last press
  session_.input().Click(window_.At(kListerRow0));
  WaitFor([] { return false; }, Seconds(0.6));  // not a double click with the last press
  session_.input().Key("Delete", kShift);
  EXPECT_TRUE(session_.AnswerMessageBox("Files and folders", "Return")) << session_.Output();
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(album_ / "..\\victim.mp3"); }))
      << session_.Output();
  EXPECT_TRUE(Read(archive / "victim.mp3") == victim) << "the song beside the album changed";
  EXPECT_FALSE(fs::exists(Trash() / "files/..\\victim.mp3"));
  EXPECT_FALSE(fs::exists(Trash() / "files/victim.mp3"));
}

// Songs dragged onto an archive folder are copied there (Shift: moved); a name that is taken
// there gives the copy a new name, and nothing is replaced.
TEST_F(ArchiveJourney, SongsDroppedOnAnArchiveFolderAreCopiedOrMoved) {
  Song("one.mp3", 440);
  Song("two.mp3", 550);
  const fs::path target = album_.parent_path() / "New";
  fs::create_directories(target);
  ASSERT_TRUE(WriteToneWav((target / "one.mp3").string(), {660, 1, 0.5}));
  const std::string taken = Read(target / "one.mp3");
  OpenAlbum(2);
  const Point newFolder = window_.At(Row(kArchiveRow0, 1, kTreeRow));
  session_.input().Drag(window_.At(kListerRow0), newFolder);
  EXPECT_TRUE(WaitFor([&] { return fs::exists(target / "one (2).mp3"); })) << session_.Output();
  EXPECT_EQ(Read(target / "one (2).mp3"), Read(album_ / "one.mp3"));
  EXPECT_EQ(Read(target / "one.mp3"), taken);

  const std::string two = Read(album_ / "two.mp3");
  session_.input().Click(window_.At(kArchiveRow0));  // the album again
  WaitFor([] { return false; }, Seconds(0.6));  // not a double click with the last press
  FocusMainWindow();  // Shift reaches the window that has the keyboard
  session_.input().Drag(window_.At(Row(kListerRow0, 1, kListerRowHeight)), newFolder, kShift);
  EXPECT_TRUE(WaitFor([&] { return fs::exists(target / "two.mp3"); })) << session_.Output();
  EXPECT_EQ(Read(target / "two.mp3"), two);
  EXPECT_FALSE(fs::exists(album_ / "two.mp3"));
}

// A big song copied onto slow media (a folder whose writes the preloaded slow-folder library
// holds to a few MB a second, as a slow disk does).
class SlowCopyJourney : public ArchiveJourney {
 protected:
  static constexpr int kKilobytesPerSecond = 6000;
  static constexpr Point kCancel{280, 106};  // in the progress window

  void SetUp() override {
    ArchiveJourney::SetUp();
    target_ = album_.parent_path() / "New";
    fs::create_directories(target_);
    session_.SetEnvironment("LD_PRELOAD", TG_SLOW_IO_SHIM);
    session_.SetEnvironment("TG_SLOW_DIR", target_.string());
    session_.SetEnvironment("TG_SLOW_WRITE_KBPS", std::to_string(kKilobytesPerSecond));
    session_.SetEnvironment("TG_SLOW_WRITE_THROUGH", "1");
    // 42 MB: seven seconds on this medium.
    ASSERT_TRUE(WriteToneWav((album_ / "big.wav").string(), {440, 240, 0.5}));
    songSize_ = fs::file_size(album_ / "big.wav");
  }
  // Drags the song onto the folder "New"; true once the copy has written its first megabytes.
  bool DropSong() {
    session_.input().Drag(window_.At(kListerRow0), window_.At(Row(kArchiveRow0, 1, kTreeRow)));
    return WaitFor([&] { return Copied() > (2 << 20); });
  }
  std::vector<fs::path> Hidden() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(target_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".") && name.ends_with(".part")) found.push_back(entry.path());
    }
    return found;
  }
  // Bytes the copy has in its working file (or folder) so far.
  uintmax_t Copied() const {
    uintmax_t bytes = 0;
    std::error_code ignored;
    for (const fs::path& hidden : Hidden()) {
      if (fs::is_regular_file(hidden, ignored)) bytes += fs::file_size(hidden, ignored);
      for (const auto& entry : fs::recursive_directory_iterator(hidden, ignored))
        bytes += entry.is_regular_file(ignored) ? entry.file_size(ignored) : 0;
    }
    return bytes;
  }
  // Cancels with `cancel`: the window goes, and neither the song nor a hidden copy is left.
  void CancelLeavesNothing(const std::function<void(const TopWindow&)>& cancel) {
    OpenAlbum(1);
    ASSERT_TRUE(DropSong()) << session_.Output();
    const auto progress = session_.screen().WaitForWindow("Copy");
    ASSERT_TRUE(progress) << "no progress window\n" << session_.Output();
    cancel(*progress);
    EXPECT_TRUE(session_.screen().WaitForWindowGone("Copy"));
    EXPECT_TRUE(WaitFor([&] { return Hidden().empty(); }));
    EXPECT_FALSE(fs::exists(target_ / "big.wav"));
    EXPECT_EQ(fs::file_size(album_ / "big.wav"), songSize_);
    EXPECT_EQ(session_.Output().find("[Files and folders]"), std::string::npos) << session_.Output();
  }

  fs::path target_;
  uintmax_t songSize_ = 0;
};

// While the song is copied, a progress window titled "Copy" names it and its bar moves, and the
// main window answers a click at once: the playlist page opens before the copy ends. At the end
// the whole song stands under its name and nothing hidden is left.
TEST_F(SlowCopyJourney, TheMainWindowAnswersWhileABigSongIsCopied) {
  OpenAlbum(1);
  const std::string song = Read(album_ / "big.wav");
  ASSERT_TRUE(DropSong()) << session_.Output();
  const Image before = session_.screen().Capture(window_);
  session_.input().Click(window_.At(kPlaylistsSelector));
  // The archive folder's name below the tree gives way to the playlist page.
  EXPECT_TRUE(session_.screen().WaitForChange(
      {window_.area.x + kFolderLabel.x, window_.area.y + kFolderLabel.y, kFolderLabel.width,
       kFolderLabel.height},
      before.Crop(kFolderLabel), 50))
      << "the main window did not answer while copying";
  EXPECT_FALSE(fs::exists(target_ / "big.wav")) << "the copy ended before the click was seen";
  EXPECT_EQ(Hidden().size(), 1u);
  const auto progress = session_.screen().WaitForWindow("Copy");
  ASSERT_TRUE(progress) << "no progress window\n" << session_.Output();
  const Image early = session_.screen().Capture(*progress);
  EXPECT_TRUE(session_.screen().WaitForChange(progress->area, early, 100))
      << "the progress window stands still";
  session_.SaveScreenshot(session_.screen().Bounds(), TG_SCREENSHOT_DIR "/copy_progress.png");

  EXPECT_TRUE(session_.screen().WaitForWindowGone("Copy")) << session_.Output();
  EXPECT_TRUE(Read(target_ / "big.wav") == song) << "the copy differs";
  EXPECT_TRUE(Hidden().empty());
}

TEST_F(SlowCopyJourney, CancelLeavesNoCopyAndNoHiddenFolder) {
  CancelLeavesNothing([&](const TopWindow& progress) {
    session_.input().Click(progress.At(kCancel));
  });
}

// Without a window manager the progress window has the keyboard too: Escape cancels.
TEST_F(SlowCopyJourney, EscapeCancels) {
  CancelLeavesNothing([&](const TopWindow&) { session_.input().Key("Escape"); });
}

// With a window manager the progress window has the keyboard: Escape cancels.
TEST_F(SlowCopyJourney, EscapeCancelsUnderAWindowManager) {
  if (!session_.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
  CancelLeavesNothing([&](const TopWindow&) { session_.input().Key("Escape"); });
}

// Under a window manager the progress window is framed with its title bar and can be moved by
// the manager, while the skinned main window stays without a frame of the manager's.
TEST_F(SlowCopyJourney, TheProgressWindowHasATitleBarUnderAWindowManager) {
  if (!session_.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
  CancelLeavesNothing([&](const TopWindow& progress) {
    std::array<long, 4> frame{};
    EXPECT_TRUE(WaitFor([&] { return (frame = session_.screen().FrameExtents(progress))[2] > 0; }))
        << "no title bar: " << frame[0] << "," << frame[1] << "," << frame[2] << "," << frame[3];
    const std::array<long, 4> none{};
    EXPECT_EQ(session_.screen().FrameExtents(window_), none);
    const Point to{progress.area.x + 60, progress.area.y + 40};
    session_.screen().MoveWindow(progress, to);
    EXPECT_TRUE(WaitFor(
        [&] {
          const auto moved = session_.screen().Find("Copy");
          return moved && moved->area.x == to.x && moved->area.y == to.y;
        }));
    session_.input().Key("Escape");
  });
}

// Closing the program while it copies cuts nothing short: the copy ends whole, then the
// program ends.
TEST_F(SlowCopyJourney, ClosingWhileCopyingEndsTheCopyFirst) {
  OpenAlbum(1);
  ASSERT_TRUE(DropSong()) << session_.Output();
  session_.input().Click(window_.At(kClose));
  EXPECT_TRUE(session_.WaitForExit()) << session_.Output();
  EXPECT_EQ(fs::file_size(target_ / "big.wav"), songSize_);
  EXPECT_TRUE(Hidden().empty());
}

// The program killed midway leaves its hidden copy; the next start takes it away.
TEST_F(SlowCopyJourney, AKillMidwayLeavesNothingHiddenAfterTheNextStart) {
  OpenAlbum(1);
  ASSERT_TRUE(DropSong()) << session_.Output();
  session_.Stop();
  ASSERT_EQ(Hidden().size(), 1u);
  EXPECT_FALSE(fs::exists(target_ / "big.wav"));
  ASSERT_TRUE(session_.Start());
  ASSERT_TRUE(session_.WaitForMainWindow()) << session_.Output();
  EXPECT_TRUE(WaitFor([&] { return Hidden().empty(); }));
  EXPECT_FALSE(fs::exists(target_ / "big.wav"));
}

// A big song dropped onto an archive folder on another disk whose writeback fails at one byte
// (the slow-media stand-in reports EIO once, to the first wait for that byte, and answers 0 to
// every later sync, as Linux does on a loop device whose backing store is full). The folder is
// a small disk of its own, so that a move has to copy.
class FailingDiskJourney : public ArchiveJourney {
 protected:
  void SetUp() override {
    ArchiveJourney::SetUp();
    target_ = album_.parent_path() / "New";
    fs::create_directories(target_);
    mounted_ = ::mount("tunegarden-journey", target_.c_str(), "tmpfs", 0, "size=128m") == 0;
    if (!mounted_) GTEST_SKIP() << "no disk of its own can be mounted here";
    session_.SetEnvironment("LD_PRELOAD", TG_SLOW_IO_SHIM);
    session_.SetEnvironment("TG_SLOW_DIR", target_.string());
    session_.SetEnvironment("TG_SLOW_EIO_AT", "8371200");
    // 42 MB, below a short song that fits before the failing byte
    ASSERT_TRUE(WriteToneWav((album_ / "big.wav").string(), {440, 240, 0.5}));
    song_ = Read(album_ / "big.wav");
    Song("a short one.mp3", 550);
  }
  void TearDown() override {
    session_.Stop();
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  // Drops the big song (the lister's second row) on the folder; true when a box named it.
  bool DropAndSeeTheBox(unsigned modifiers) {
    const Point folder = window_.At(Row(kArchiveRow0, 1, kTreeRow));
    session_.input().Drag(window_.At(Row(kListerRow0, 1, kListerRowHeight)), folder, modifiers);
    // The box's line names the song and the system's reason.
    const std::string song = (album_ / "big.wav").string() + ": ";
    const bool named = WaitFor([&] {
      const std::string output = session_.Output();
      const size_t box = output.find("[Files and folders] ");
      return box != std::string::npos &&
             output.substr(box, output.find('\n', box) - box).find(song) != std::string::npos;
    });
    return named && session_.AnswerMessageBox("Files and folders");
  }
  void NothingDamagedStands() {
    EXPECT_TRUE(Read(album_ / "big.wav") == song_) << "the original is not kept whole";
    EXPECT_FALSE(fs::exists(target_ / "big.wav")) << "a damaged copy stands under its name";
    for (const auto& entry : fs::directory_iterator(target_))
      if (entry.path().filename() != "a short one.mp3") ADD_FAILURE() << "left: " << entry.path();
  }

  fs::path target_;
  bool mounted_ = false;
  std::string song_;
};

TEST_F(FailingDiskJourney, ACopyThatCannotBeWrittenNamesTheSongInABox) {
  OpenAlbum(2);
  EXPECT_TRUE(DropAndSeeTheBox(kNone)) << session_.Output();
  NothingDamagedStands();
}

// The short song is copied first, as a user often does; then the big one is moved with Shift.
TEST_F(FailingDiskJourney, AMoveThatCannotBeWrittenNamesTheSongAndKeepsIt) {
  OpenAlbum(2);
  const std::string shortSong = Read(album_ / "a short one.mp3");
  session_.input().Drag(window_.At(kListerRow0), window_.At(Row(kArchiveRow0, 1, kTreeRow)));
  ASSERT_TRUE(WaitFor([&] { return Read(target_ / "a short one.mp3") == shortSong; }))
      << session_.Output();
  session_.input().Click(window_.At(kArchiveRow0));  // the album again
  WaitFor([] { return false; }, Seconds(0.6));  // not a double click with the last press
  FocusMainWindow();  // Shift reaches the window that has the keyboard
  EXPECT_TRUE(DropAndSeeTheBox(kShift)) << session_.Output();
  NothingDamagedStands();
}

// A stand-in zenity: logs its arguments, answers with the first line of ~/zenity-answers (and
// drops it), or cancels when there is none.
constexpr const char* kZenity = R"(#!/bin/sh
echo "$@" >> "$HOME/zenity.log"
answers="$HOME/zenity-answers"
[ -s "$answers" ] || exit 1
head -n 1 "$answers"
sed -i 1d "$answers"
)";

class PlaylistJourney : public ArchiveJourney {
 protected:
  void SetUp() override {
    ArchiveJourney::SetUp();
    session_.PutTool("zenity", kZenity);
    lists_ = session_.MusicFolder() / "Playlists/New";  // the playlist tree's folder
  }
  void Answer(const std::string& line) {
    std::ofstream(session_.Home() / "zenity-answers", std::ios::app) << line << "\n";
  }
  // Rows of the current playlist that show a name.
  int PlaylistRows() {
    const Image shot = session_.screen().Capture(window_);
    int rows = 0;
    for (int row = 0; row < 8; ++row) {
      int light = 0;
      for (int y = 96 + row * 17; y < 96 + (row + 1) * 17; ++y)
        for (int x = 510; x < 700; ++x)
          if ((shot.Rgb(x, y) & 0xff) > 0x90) ++light;
      rows += light > 20 ? 1 : 0;
    }
    return rows;
  }
  void DragToPlaylist(int listerRow, int playlistRows) {
    WaitFor([] { return false; }, Seconds(0.6));  // no double click with the last press
    session_.input().Drag(window_.At(Row(kListerRow0, listerRow, kListerRowHeight)),
                          window_.At(kPlaylistBelowRows));
    ASSERT_TRUE(WaitFor([&] { return PlaylistRows() == playlistRows; })) << session_.Output();
  }
  fs::path lists_;
};

TEST_F(PlaylistJourney, SaveUnderANameThenChangeAndQuit) {
  Song("one.mp3", 440);
  Song("two.mp3", 550);
  Song("three.mp3", 660);
  OpenAlbum(3);
  DragToPlaylist(0, 1);
  DragToPlaylist(1, 2);
  // The lister lists by name: one, three, two.
  const std::string one = (album_ / "one.mp3").string(), two = (album_ / "three.mp3").string();

  Answer((lists_ / "mine").string());
  session_.input().Click(window_.At(kSaveList));
  const fs::path saved = lists_ / "mine.m3u";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved); })) << session_.Output();
  EXPECT_EQ(Read(saved), one + "\r\n" + two + "\r\n");
  EXPECT_NE(Read(session_.Home() / "zenity.log").find("--save"), std::string::npos);

  // A new list empties it (it was saved: no question); opening the saved file from the
  // playlist page brings the same songs back.
  session_.input().Click(window_.At(kNewList));
  ASSERT_TRUE(WaitFor([&] { return PlaylistRows() == 0; })) << session_.Output();
  session_.input().Click(window_.At(kPlaylistsSelector));
  ProgramCaughtUp();  // the playlist page has opened
  session_.input().Click(window_.At(kPlaylistTreeRow1));
  ASSERT_TRUE(WaitFor([&] { return ShownRows(session_, window_) == 1; }));  // mine.m3u
  session_.input().DoubleClick(window_.At(kListerRow0));
  ASSERT_TRUE(WaitFor([&] { return PlaylistRows() == 2; })) << session_.Output();
  EXPECT_EQ(Read(session_.UserFolder() / "temp.m3u"), Read(saved));
  session_.input().Click(window_.At(kArchiveSelector));
  WaitFor([] { return false; }, Seconds(0.6));  // not a double click with the last press
  session_.input().Click(window_.At(kArchiveRow0));
  ASSERT_TRUE(WaitFor([&] { return ShownRows(session_, window_) == 3; }));

  // Changed and quit: "No" keeps the saved file as it was.
  DragToPlaylist(2, 3);
  session_.input().Click(window_.At(kClose));
  EXPECT_TRUE(session_.AnswerMessageBox("Playlist", "Escape")) << session_.Output();
  EXPECT_TRUE(session_.WaitForExit()) << session_.Output();
  EXPECT_EQ(Read(saved), one + "\r\n" + two + "\r\n");

  // Started again, the changed playlist is still the current one; quitting, "Yes" saves it under
  // its name through the dialog.
  ASSERT_TRUE(session_.Start());
  auto window = session_.WaitForMainWindow();
  ASSERT_TRUE(window) << session_.Output();
  window_ = *window;
  ASSERT_TRUE(WaitFor([&] { return PlaylistRows() == 3; })) << session_.Output();
  session_.input().Click(window_.At(kArchiveRow0));
  ASSERT_TRUE(WaitFor([&] { return ShownRows(session_, window_) == 3; }));
  DragToPlaylist(0, 4);
  Answer(saved.string());
  session_.input().Click(window_.At(kClose));
  EXPECT_TRUE(session_.AnswerMessageBox("Playlist", "Return")) << session_.Output();
  EXPECT_TRUE(session_.WaitForExit()) << session_.Output();
  const std::string three = (album_ / "two.mp3").string();
  EXPECT_EQ(Read(saved), one + "\r\n" + two + "\r\n" + three + "\r\n" + one + "\r\n");
}

// A playlist saved right into the playlist folder is listed when that folder, the tree's first
// row, is chosen, and opens again.
TEST_F(PlaylistJourney, APlaylistSavedInThePlaylistFolderItselfOpensAgain) {
  Song("one.mp3", 440);
  Song("two.mp3", 550);
  OpenAlbum(2);
  DragToPlaylist(0, 1);
  DragToPlaylist(1, 2);
  const fs::path saved = session_.MusicFolder() / "Playlists" / "top.m3u";
  Answer(saved.string());
  session_.input().Click(window_.At(kSaveList));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved); })) << session_.Output();
  session_.input().Click(window_.At(kNewList));
  ASSERT_TRUE(WaitFor([&] { return PlaylistRows() == 0; })) << session_.Output();

  session_.input().Click(window_.At(kPlaylistsSelector));
  ProgramCaughtUp();  // the playlist page has opened
  session_.input().Click(window_.At(kPlaylistTreeRow0));
  ASSERT_TRUE(WaitFor([&] { return ShownRows(session_, window_) == 1; }))
      << "the playlist folder lists " << ShownRows(session_, window_);
  session_.input().DoubleClick(window_.At(kListerRow0));
  ASSERT_TRUE(WaitFor([&] { return PlaylistRows() == 2; })) << session_.Output();
  EXPECT_EQ(Read(session_.UserFolder() / "temp.m3u"), Read(saved));
}

// zenity closes its answer with one line feed, and only that goes: a name that still holds a
// line break is refused with a message, and no other playlist is written in its place.
TEST_F(PlaylistJourney, ASaveAnswerWithALineBreakIsRefusedAndOverwritesNothing) {
  session_.PutTool("zenity", "#!/bin/sh\ncat \"$HOME/zenity-answer\"\n");
  Song("one.mp3", 440);
  fs::create_directories(lists_);
  const fs::path mine = lists_ / "mine.m3u";
  std::ofstream(mine, std::ios::binary) << "/music/kept.mp3\r\n";
  std::ofstream(session_.Home() / "zenity-answer", std::ios::binary)
      << (lists_ / "mine").string() << "\nother.m3u\n";
  OpenAlbum(1);
  DragToPlaylist(0, 1);
  session_.input().Click(window_.At(kSaveList));
  EXPECT_TRUE(WaitFor([&] {
    return session_.Output().find("[Files and folders] The chosen name holds a line break") !=
           std::string::npos;
  })) << session_.Output();
  EXPECT_TRUE(session_.AnswerMessageBox("Files and folders"));
  EXPECT_EQ(Read(mine), "/music/kept.mp3\r\n");
  EXPECT_FALSE(fs::exists(lists_ / "mine\nother.m3u"));
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(lists_)) files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<fs::path>{mine});
}

// A folder whose name holds a CR is carried whole into the options file: after a restart the
// archive is still that folder, and no option was set by the rest of its name.
TEST_F(PlaylistJourney, AnArchiveFolderWithACarriageReturnSetsNoOtherOption) {
  Song("one.mp3", 440);
  const fs::path other = session_.Home() / "Other\rOption.Animation.Value=Off";
  for (const char* folder : {"Jazz", "Live"}) fs::create_directories(other / folder);
  OpenAlbum(1);
  Answer(other.string());
  session_.input().Click(window_.At(kBrowse));
  EXPECT_TRUE(WaitFor([&] { return fs::is_directory(other / "New"); })) << session_.Output();
  EXPECT_TRUE(WaitFor([&] { return TreeRows(session_, window_) == 3; }));  // Jazz, Live, New
  session_.input().Click(window_.At(kClose));
  ASSERT_TRUE(session_.WaitForExit()) << session_.Output();
  const fs::path options = session_.UserFolder() / "tunegarden.opt";
  // Read as any reader would, with CR, LF or CR LF ending a line.
  auto lines = [&] {
    std::vector<std::string> found(1);
    for (char c : Read(options)) {
      if (c == '\r' || c == '\n') found.emplace_back();
      else found.back() += c;
    }
    return found;
  };
  for (const std::string& line : lines())
    EXPECT_EQ(line.rfind("Option.Animation.Value=", 0), line.rfind("Option.Animation.Value=On", 0))
        << line;

  ASSERT_TRUE(session_.Start());
  auto window = session_.WaitForMainWindow();
  ASSERT_TRUE(window) << session_.Output();
  window_ = *window;
  EXPECT_TRUE(WaitFor([&] { return TreeRows(session_, window_) == 3; })) << session_.Output();
  session_.input().Click(window_.At(kClose));
  ASSERT_TRUE(session_.WaitForExit()) << session_.Output();
  EXPECT_NE(Read(options).find("Option.Animation.Value=On"), std::string::npos) << Read(options);
  EXPECT_FALSE(fs::exists(session_.Home() / "Other"));
}

// A folder of the test's own straight under /tmp, removed with everything in it at the end.
class ShortPathFolder {
 public:
  ShortPathFolder() {
    std::string pattern = "/tmp/tg-other-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ShortPathFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ShortPathFolder(const ShortPathFolder&) = delete;
  ShortPathFolder& operator=(const ShortPathFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The folder button chooses another archive folder through the (scripted) folder chooser: the
// tree and the label below it show it at once, and the tree again after a restart.
TEST_F(PlaylistJourney, ChoosingAnotherArchiveFolderLasts) {
  Song("one.mp3", 440);
  // The label shows only the beginning of a path: the chosen folder's must differ from the
  // session's archive folder within a few characters, whatever the temporary folder is called
  // (a folder in the session's own would share its long, random beginning with the archive).
  const ShortPathFolder scratch;
  ASSERT_FALSE(scratch.Path().empty()) << "cannot make a folder in /tmp";
  const fs::path other = scratch.Path() / "Other music";
  for (const char* folder : {"Jazz", "Live"}) fs::create_directories(other / folder);
  OpenAlbum(1);
  ASSERT_EQ(TreeRows(session_, window_), 2);  // Album, New
  const Image before = session_.screen().Capture(window_);
  Answer(other.string());
  session_.input().Click(window_.At(kBrowse));
  EXPECT_TRUE(WaitFor([&] { return fs::is_directory(other / "New"); })) << session_.Output();
  EXPECT_TRUE(WaitFor([&] { return TreeRows(session_, window_) == 3; }));  // Jazz, Live, New
  // The label is drawn before the tree is filled: it names the new folder by now.
  EXPECT_GT(DifferingPixels(session_.screen().Capture(window_), before, kFolderLabel), 50);
  EXPECT_NE(Read(session_.Home() / "zenity.log").find("--directory"), std::string::npos);

  session_.input().Click(window_.At(kClose));
  ASSERT_TRUE(session_.WaitForExit()) << session_.Output();
  ASSERT_TRUE(session_.Start());
  auto window = session_.WaitForMainWindow();
  ASSERT_TRUE(window) << session_.Output();
  window_ = *window;
  EXPECT_TRUE(WaitFor([&] { return TreeRows(session_, window_) == 3; })) << session_.Output();
}

}  // namespace
}  // namespace journey
