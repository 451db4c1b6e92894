// The main window's archive page as a user meets it: songs listed with their icons, a double
// click plays, the list plays on, Back and Forward step through it, a folder opens into the
// lister, the position slider seeks, the volume slider and keys change the level, the pitch
// wheel changes the rate.
#include "journey/tests/main_window.h"

#include <fstream>
#include <thread>

namespace journey::main_window {
namespace {

TEST_F(MainWindow, TheArchiveListsItsSongsAndADoubleClickPlaysThroughTheList) {
  Song("a440.wav", {440, 3});
  Song("b660.mp3", {660, 3});
  Song("c880.wav", {880, 20});
  Open();

  // Three rows, each with its icon and its name; nothing below them.
  for (int row = 0; row < 3; ++row) {
    Rect icon = ListerRowArea(row);
    icon.width = 16;
    EXPECT_GT(Drawn(icon), 20) << "row " << row << " has no icon";
    Rect name = ListerRowArea(row);
    name.x += 18;
    name.width = 80;
    EXPECT_GT(Drawn(name), 20) << "row " << row << " has no name";
  }
  EXPECT_EQ(Drawn(ListerRowArea(3)), 0);

  const Image title = Shot(kTitle), time = Shot(kTime), position = Shot(kPosition);
  session.input().DoubleClick(At(ListerRow(0)));
  EXPECT_TRUE(Hears(440)) << Heard();
  EXPECT_TRUE(Changes(kTitle, title)) << "the title did not show the song";
  EXPECT_TRUE(Changes(kTime, time, 5)) << "the time did not move";
  EXPECT_TRUE(Changes(kPosition, position, 5)) << "the position slider did not move";
  const Image first_title = Shot(kTitle);

  // At its end the next song of the list plays by itself, and the title follows.
  EXPECT_TRUE(Hears(660)) << Heard();
  EXPECT_TRUE(Changes(kTitle, first_title));

  session.input().Click(At(kForward));
  EXPECT_TRUE(Hears(880)) << "Forward: " << Heard();
  session.input().Click(At(kBack));
  EXPECT_TRUE(Hears(660)) << "Back: " << Heard();

  // Stop ends the sound; Play starts the chosen song again.
  session.input().Click(At(kStop));
  EXPECT_TRUE(session.WaitForWorkerSilence()) << "Stop: still sounding";
  session.input().Click(At(kPlay));
  EXPECT_TRUE(Hears(660)) << "Play: " << Heard();
}

// A second start hands over a song of another archive folder: the computer page comes to the
// front with that folder in its list under its own heading, and the title names the song as a
// double click on its row does (without the extension).
TEST_F(MainWindow, ASongHandedOverShowsOnTheComputerPageAndTitledAsADoubleClickTitlesIt) {
  fs::create_directories(archive / "Far");
  fs::create_directories(archive / "Near");
  const std::string far = Song("Far/Far song.wav", {660, 30});
  Song("Near/Near song.wav", {440, 30});
  Open();
  // The left column and the list's heading as a click on the computer page's bar shows them.
  const Rect column{9, 72, 198, 280};
  const Image archivePage = Shot(column);
  session.input().Click(At(kComputerPage));
  ASSERT_TRUE(Changes(column, archivePage)) << "the computer page did not open";
  Settle();
  const Image computerPage = Shot(column), computerHeading = Shot(kListerHeader);
  // With the computer page open, the archive page's bar stands above the playlists' at the foot.
  session.input().Click(At({kPlaylistPage.x, kPlaylistPage.y - 20}));
  ASSERT_TRUE(Changes(column, computerPage)) << "the archive page did not come back";
  Settle();
  ASSERT_LT(DifferingPixels(Shot(column), archivePage), 20) << "not the archive page";

  // Far song by a double click, then Near song: the title of each.
  ASSERT_TRUE(ListsAndPlaysFirstSong(0, 660)) << Heard();
  Settle(kTitle);
  const Image farTitle = Shot(kTitle);
  ASSERT_TRUE(ListsAndPlaysFirstSong(1, 440)) << Heard();
  ASSERT_TRUE(Changes(kTitle, farTitle));
  Settle(kTitle);
  const Image nearTitle = Shot(kTitle), nearColumn = Shot(column);

  ASSERT_TRUE(session.StartProgram(session.ProgramFolder() / "tunegarden", {far}));
  EXPECT_TRUE(session.WaitForExit()) << "the second start did not end";
  EXPECT_TRUE(Hears(660)) << Heard();
  EXPECT_TRUE(Changes(kTitle, nearTitle)) << "the title did not change";
  EXPECT_TRUE(Changes(column, nearColumn)) << "the archive page stayed";
  Settle();
  EXPECT_LT(DifferingPixels(Shot(kTitle), farTitle), 5) << "the title differs from a double click's";
  EXPECT_LT(DifferingPixels(Shot(column), computerPage), 20) << "not the computer page";
  EXPECT_LT(DifferingPixels(Shot(kListerHeader), computerHeading), 5) << "not its heading";
  EXPECT_GT(Drawn(ListerRowArea(0)), 20) << "the song's folder is not listed";
}

// Idle, the program lets its timers rest; a click must wake it, and while the song plays the
// position and the time must go on moving long after the last input. The visualiser is off: its frames and
// its quick tips would keep the program awake by themselves.
TEST_F(MainWindow, AfterIdlingADoubleClickPlaysAndThePositionKeepsMovingWithoutInput) {
  Song("a440.wav", {440, 30});
  fs::create_directories(session.UserFolder());
  std::ofstream(session.UserFolder() / "tunegarden.opt", std::ios::binary) << "Option.Animation.Value=Off\r\n";
  Open();
  std::this_thread::sleep_for(Seconds(4));  // nothing happens: the program rests
  session.input().DoubleClick(At(ListerRow(0)));
  EXPECT_TRUE(Hears(440)) << Heard();
  std::this_thread::sleep_for(Seconds(4));  // well past the pace that input alone keeps
  // Counted over two seconds of the song's sound rather than of the wall clock: on a starved
  // machine both the program and the worker's device fall behind.
  int moves = 0;
  Image last = Shot(kPosition);
  const double from = session.WorkerAudio().Seconds();
  ASSERT_TRUE(WaitFor([&] {
    Image now = Shot(kPosition);
    moves += DifferingPixels(now, last) > 0;
    last = now;
    return session.WorkerAudio().Seconds() >= from + 2;
  }, kGuard, std::chrono::milliseconds(100))) << "the song stopped sounding";
  EXPECT_GE(moves, 6) << "the position slider moved " << moves << " times in 2 s of the song";
  EXPECT_TRUE(Changes(kTime, Shot(kTime), 5, kGuard)) << "the time did not move";
}

TEST_F(MainWindow, OpeningAFolderInTheArchiveTreeFillsTheLister) {
  Song("top.wav", {440, 5});
  fs::create_directories(archive / "Album");
  WriteToneWav((archive / "Album" / "inner.wav").string(), {550, 5});
  Open();
  // "Album" is the tree's first row (folders sort before "New").
  EXPECT_TRUE(ListsAndPlaysFirstSong(0, 550)) << Heard();
}

// Two quick clicks on neighbouring folders of the archive tree choose one, then the other: the
// second is no double click, so the second folder does not open below itself. Were it to open,
// its own subfolder would take the third row, where the third folder stands.
TEST_F(MainWindow, QuickClicksOnNeighbouringRowsAreNoDoubleClick) {
  for (const char* folder : {"A", "B/BB", "C"}) fs::create_directories(archive / folder);
  WriteToneWav((archive / "A" / "a.wav").string(), {440, 20});
  WriteToneWav((archive / "B" / "BB" / "inner.wav").string(), {660, 20});
  WriteToneWav((archive / "C" / "c.wav").string(), {880, 20});
  Open();
  session.input().Click(ArchiveTreeRow(0));
  session.input().Click(ArchiveTreeRow(1));
  Settle();
  EXPECT_TRUE(ListsAndPlaysFirstSong(2, 880)) << "not the third folder's song: " << Heard();
}

TEST_F(MainWindow, DraggingThePositionSliderSeeks) {
  // First half 440 Hz, second half 880 Hz: where playback is can be heard.
  ASSERT_TRUE(WriteTonesWav((archive / "halves.wav").string(), {{440, 15}, {880, 15}}));
  Open();
  const double clicked = session.WorkerAudio().Seconds();
  session.input().DoubleClick(At(ListerRow(0)));
  ASSERT_TRUE(Hears(440)) << Heard();
  // The knob stands near the slider's left end; drag it to three quarters.
  const Point knob{kPosition.x + 10, kPosition.y + kPosition.height / 2};
  const Point three_quarters{kPosition.x + kPosition.width * 3 / 4, knob.y};
  // Unmoved, the song reaches its 880 Hz half after 15 s of its sound: the jump must be heard
  // well before the device has played that much since the double click.
  const double dragged = session.WorkerAudio().Seconds();
  session.input().Drag(At(knob), At(three_quarters));
  ASSERT_TRUE(WaitFor([&] {
    return session.WorkerAudio().Playing(880) || session.WorkerAudio().Seconds() > clicked + 14;
  })) << "the song stopped sounding: " << Heard();
  EXPECT_LT(session.WorkerAudio().Seconds(), clicked + 14)
      << "no jump: 880 Hz came after " << session.WorkerAudio().Seconds() - dragged
      << " s of sound from the drag, when the song came to it by itself";
}

TEST_F(MainWindow, TheVolumeSliderAndThePlusAndMinusKeysChangeTheLevel) {
  const double full = PlayLongToneAtFullLevel();
  ASSERT_GT(full, 0) << Heard();
  auto level = [&] { return Level(); };
  // Waits until the level written falls below (or rises above) `than`; gives the new level.
  auto falls = [&](double than) { return WaitFor([&] { return level() < than * 0.9; }); };
  auto rises = [&](double than) { return WaitFor([&] { return level() > than * 1.1; }); };

  EXPECT_TRUE(MinusLowersTheLevel(full)) << "'-': level " << level() << ", " << full << " before";
  const double lowered = level();
  for (int i = 0; i < 30; ++i) session.input().Key("plus");
  EXPECT_TRUE(rises(lowered)) << "'+': level " << level() << ", " << lowered << " before";

  // The knob stands at the right end (full volume); drag it to the middle.
  const Point knob{kVolume.x + kVolume.width - 9, kVolume.y + kVolume.height / 2};
  session.input().Drag(At(knob), At({kVolume.x + kVolume.width / 2, knob.y}));
  EXPECT_TRUE(falls(full)) << "slider: level " << level() << ", " << full << " before";
  const double middle = level();
  // "-" goes on down from where the slider was left.
  for (int i = 0; i < 10; ++i) session.input().Key("minus");
  EXPECT_TRUE(falls(middle)) << "'-' after the slider: level " << level() << ", " << middle << " before";
}

TEST_F(MainWindow, ThePitchWheelChangesTheRate) {
  Song("long.wav", {440, 60, 0.5});
  Open();
  session.input().DoubleClick(At(ListerRow(0)));
  ASSERT_TRUE(Hears(440)) << Heard();
  const Point centre = kPitch.Centre();
  session.input().Drag(At(centre), At({centre.x + kPitch.width / 2 - 2, centre.y}));
  EXPECT_TRUE(WaitFor([&] {
    double hz = DominantFrequency(session.WorkerAudio().Latest(0.4));
    return hz > 0 && std::abs(hz - 440) > 10;
  })) << "still " << Heard();
}

TEST_F(MainWindow, ARightClickOnAListerRowOpensItsMenu) {
  Song("a440.wav", {440, 5});
  Open();
  session.input().RightClick(At(ListerRow(0)));
  auto menu = session.screen().WaitForWindow("PopUp");
  ASSERT_TRUE(menu) << "no menu window";
  EXPECT_TRUE(window.area.Contains({menu->area.x + 10, menu->area.y + 10}));
  EXPECT_GT(menu->area.height, kRowHeight);
  session.input().Key("Escape");
  EXPECT_TRUE(session.screen().WaitForWindowGone("PopUp")) << "Escape left the menu open";
}

TEST_F(MainWindow, HoveringAButtonForAMomentShowsItsTip) {
  Open();
  EXPECT_FALSE(session.screen().Find("QuickTip"));
  session.input().Move(At({kPlay.x + 2, kPlay.y + 2}));
  auto tip = session.screen().WaitForWindow("QuickTip");
  ASSERT_TRUE(tip) << "no tip";
  // Near the pointer, and with words in it.
  EXPECT_LT(std::abs(tip->area.x - At(kPlay).x), 120);
  EXPECT_LT(std::abs(tip->area.y - At(kPlay).y), 60);
  Image shot = session.screen().Capture(*tip);
  EXPECT_GT(shot.width * shot.height - PixelsOfColour(shot, {0, 0, shot.width, shot.height}, shot.Rgb(0, 0), 10), 20);
}

TEST_F(MainWindow, CursorKeysMoveWithinTheListerAndTabMovesBetweenTheLists) {
  Song("a440.wav", {440, 30});
  Song("b660.wav", {660, 30});
  Song("c880.wav", {880, 30});
  Open();
  session.input().Click(At(ListerRow(0)));  // chosen and focused, not played
  Settle(kLister);
  // Down chooses the next row and plays it; Up goes back.
  session.input().Key("Down");
  EXPECT_TRUE(Hears(660)) << "Down: " << Heard();
  session.input().Key("Down");
  EXPECT_TRUE(Hears(880)) << "Down: " << Heard();
  session.input().Key("Up");
  EXPECT_TRUE(Hears(660)) << "Up: " << Heard();

  // Tab takes the keys to another list: the lister shows its chosen row as unfocused, and
  // Down no longer moves in it.
  Settle(kLister);
  const Image focused = Shot(kLister);
  session.input().Key("Tab");
  EXPECT_TRUE(Changes(kLister, focused)) << "Tab left the lister's look as it was";
  Settle(kLister);
  const Image rows = Shot(kLister);
  session.input().Key("Down");
  // The key taken (two pings) and two status writes of the worker later, a song started by it
  // would have been taken and the lister redrawn.
  ASSERT_TRUE(session.ProgramAndWorkerCaughtUp(window)) << "the program or its worker does not answer";
  Settle(kLister);
  EXPECT_EQ(DifferingPixels(Shot(kLister), rows, 2), 0) << "Down still acted on the lister";
  EXPECT_TRUE(Hears(660)) << Heard();
  // Shift+Tab brings them back.
  session.input().Key("Tab", kShift);
  session.input().Key("Down");
  EXPECT_TRUE(Hears(880)) << "Down after Shift+Tab: " << Heard();
}

}  // namespace
}  // namespace journey::main_window
