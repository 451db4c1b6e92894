// Every box the program opens has the keyboard while it is open, and the main window has it back
// afterwards: the question of Shift+Delete, the help box and the save dialog (the real zenity).
// Each runs with no window manager and under openbox; no test hands the keyboard over itself.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

constexpr Point kSaveList{533, 480};
constexpr Point kPlaylistBelowRows{600, 400};

// xdg-open's own answer when nothing on the desktop shows web pages.
constexpr const char* kNoViewer =
    "#!/bin/sh\n"
    "echo 'xdg-open: no method available for opening' \"$1\" >&2\n"
    "exit 3\n";

bool Installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// The parameter: whether openbox runs.
class Boxes : public MainWindow, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    if (GetParam() && !session.StartWindowManager("openbox"))
      GTEST_SKIP() << "openbox is not installed";
  }
  // Waits for the box, checks that it has the keyboard, answers it with `key` as a user would
  // (no focus handed over by the test) and checks that the main window has the keyboard again.
  void AnswerWithKeys(const std::string& title, const std::string& key) {
    auto box = session.screen().WaitForWindow(title);
    ASSERT_TRUE(box) << session.Output();
    EXPECT_TRUE(WaitFor([&] { return session.screen().HasKeyboard(*box); }))
        << "the box \"" << title << "\" has not the keyboard";
    session.input().Key(key);
    const bool gone = session.screen().WaitForWindowGone(title);
    EXPECT_TRUE(gone) << key << " did not reach the box \"" << title << "\"";
    if (!gone) {  // not to leave it open
      session.input().Focus(*box);
      session.input().Key(key);
    }
    EXPECT_TRUE(WaitFor([&] { return session.screen().HasKeyboard(window); }))
        << "the main window did not get the keyboard back";
  }
  // Opens the help box with F1 and, in each of `rounds` rounds, closes it with Return and types
  // F1 `gap` after it, as a quick hand does: each F1 must open the box again. The pointer rests
  // on the main window, or beside it (left of it: the program centres it on the screen).
  void TypeF1RightAfterTheReturnThatClosesTheHelpBox(bool pointerOnWindow,
                                                      std::chrono::milliseconds gap,
                                                      size_t rounds) {
    session.PutTool("xdg-open", kNoViewer);
    Open();
    session.input().Move(At({400, 300}));
    session.input().Key("F1");
    if (!pointerOnWindow) session.input().Move({40, 300});
    // Every box the program opens is also logged: the log counts the boxes opened so far.
    auto opened = [&] { return Count(session.Output(), "[Help] "); };
    for (size_t round = 1; round <= rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_TRUE(WaitFor([&] { return opened() == round; }))
          << "F1 typed right after the box's Return opened " << opened() - (round - 1)
          << " boxes\n" << session.Output();
      auto box = session.screen().WaitForWindow("Help");
      ASSERT_TRUE(box);
      ASSERT_TRUE(WaitFor([&] { return session.screen().HasKeyboard(*box); }))
          << "the box has not the keyboard";
      session.input().KeyDown("Return");
      session.input().KeyUp("Return");
      std::this_thread::sleep_for(gap);  // the typist's pace is what is tried here
      session.input().KeyDown("F1");
      session.input().KeyUp("F1");
    }
    ASSERT_TRUE(WaitFor([&] { return opened() == rounds + 1; }))
        << "F1 typed right after the box's Return opened " << opened() - rounds << " boxes\n"
        << session.Output();
    AnswerWithKeys("Help", "Escape");
  }
};

TEST_P(Boxes, TheQuestionOfShiftDeleteHearsEscapeAndReturn) {
  const std::string song = Song("a.wav", {440, 2});
  const std::string other = Song("b.wav", {550, 2});
  Open();
  for (const char* key : {"Escape", "Return"}) {
    SCOPED_TRACE(key);
    WaitFor([] { return false; }, Seconds(0.6));  // not a double click with the last press
    session.input().Click(At(ListerRow(0)));
    Settle(kLister);
    session.input().Key("Delete", kShift);
    AnswerWithKeys("Files and folders", key);
    if (std::string(key) == "Escape") {
      // The program has acted on the key (two pings answered): a delete would be done.
      ASSERT_TRUE(session.screen().PingProgram(window)) << "the program does not answer";
      ASSERT_TRUE(session.screen().PingProgram(window)) << "the program does not answer";
      EXPECT_TRUE(fs::exists(song)) << "Escape deleted the song";
    } else {
      EXPECT_TRUE(WaitFor([&] { return !fs::exists(song); })) << "Return did not delete the song";
    }
  }
  // The question asked later was about the same song: the other one is still there.
  EXPECT_TRUE(fs::exists(other)) << "the other song was deleted";
}

TEST_P(Boxes, TheHelpBoxClosesOnReturn) {
  session.PutTool("xdg-open", kNoViewer);
  Open();
  session.input().Move(At({400, 300}));
  session.input().Key("F1");
  AnswerWithKeys("Help", "Return");
  // The keys reach the program again: F1 opens the box once more.
  session.input().Key("F1");
  ASSERT_TRUE(session.screen().WaitForWindow("Help"))
      << "F1 does not reach the program after the box";
  AnswerWithKeys("Help", "Escape");
}


// A key typed right after the one that closes a box reaches the window that has the keyboard
// back, though it came while the box was still there: F1 right after the Return that closed the
// help box opens it again, every time, whether the pointer rests on the main window or beside
// it (where no window of the program's is to take keys that follow the pointer).
TEST_P(Boxes, AKeyRightAfterTheKeyThatClosesABoxActs) {
  TypeF1RightAfterTheReturnThatClosesTheHelpBox(true, std::chrono::milliseconds(0), 6);
}

TEST_P(Boxes, AKeyTwoMillisecondsAfterTheKeyThatClosesABoxActsWithThePointerBesideTheWindow) {
  TypeF1RightAfterTheReturnThatClosesTheHelpBox(false, std::chrono::milliseconds(2), 5);
}

// The real zenity: its name field takes what is typed, and the list is saved under that name.
TEST_P(Boxes, TheSaveDialogTakesTyping) {
  if (!Installed("zenity")) GTEST_SKIP() << "zenity is not installed";
  // No accessibility bus or settings daemon on the test display: GTK must not wait for them.
  session.SetEnvironment("NO_AT_BRIDGE", "1");
  session.SetEnvironment("GSETTINGS_BACKEND", "memory");
  Song("one.wav", {440, 2});
  ASSERT_NO_FATAL_FAILURE(Open());
  // The drag is aimed at the place the window was found at: it must still stand there.
  const auto found = session.screen().Find(kMainWindowTitle);
  ASSERT_TRUE(found && found->area.x == window.area.x && found->area.y == window.area.y)
      << "the main window was found at " << window.area.x << "," << window.area.y
      << " and stands at " << (found ? found->area.x : -1) << "," << (found ? found->area.y : -1);
  const Image list = Shot(kFileLister);
  session.input().Drag(At(ListerRow(0)), At(kPlaylistBelowRows));
  ASSERT_TRUE(Changes(kFileLister, list)) << "the song did not reach the playlist";
  Settle();

  const auto before = session.screen().Windows();
  session.input().Click(At(kSaveList));
  std::optional<TopWindow> dialog;
  ASSERT_TRUE(WaitFor([&] {
    for (const TopWindow& fresh : session.screen().NewWindows(before))
      if (fresh.title != "QuickTip" && fresh.title != "PopUp" && fresh.area.width > 200)
        dialog = fresh;
    return dialog.has_value();
  }, Seconds(30))) << "no save dialog\n" << session.Output();
  EXPECT_TRUE(WaitFor([&] { return session.screen().HasKeyboard(*dialog); }, Seconds(10)))
      << "the save dialog \"" << dialog->title << "\" has not the keyboard";
  // Without a manager the dialog keeps the keys while it is open, as a modal box does: the
  // main window behind it taking them (as a press on it does) gives them back to the dialog.
  if (!GetParam()) {
    session.input().Focus(window);
    EXPECT_TRUE(WaitFor([&] { return session.screen().HasKeyboard(*dialog); }, Seconds(3)))
        << "the main window behind kept the keys the save dialog had";
  }
  session.input().Key("a", kControl);
  session.input().Type("keyed.m3u");
  auto saved = [&] {
    for (const auto& entry : fs::recursive_directory_iterator(session.MusicFolder()))
      if (entry.path().filename() == "keyed.m3u") return true;
    return false;
  };
  // The dialog takes Return once it has looked at its folder; a user presses it again then.
  EXPECT_TRUE(WaitFor([&] {
    if (saved()) return true;
    if (session.screen().HasKeyboard(*dialog)) session.input().Key("Return");
    return false;
  }, Seconds(10), std::chrono::milliseconds(700)))
      << "the typed name was not taken\n" << session.Output();
  if (!session.screen().WaitForWindowGone(dialog->title, Seconds(5))) {
    session.input().Focus(*dialog);  // not to leave it open
    session.input().Key("Escape");
  }
  EXPECT_TRUE(WaitFor([&] { return session.screen().HasKeyboard(window); }, Seconds(5)))
      << "the main window did not get the keyboard back";
}

INSTANTIATE_TEST_SUITE_P(Desktops, Boxes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Openbox" : "NoManager"; });

}  // namespace
}  // namespace journey::main_window
