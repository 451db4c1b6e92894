// A list of songs that cannot be played, with Loop on: each song is named once, then playing
// stops; Stop ends playing however it meets the boxes.
#include <fstream>

#include "journey/tests/main_window.h"
#include "journey/tests/play_texts.h"

namespace journey::main_window {
namespace {

constexpr Point kLoop{169, 518};
constexpr Rect kLoopButton{153, 502, 32, 32};
constexpr char kSkipped[] = "[Play] This song cannot be played and is skipped: ";

class UnplayableList : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    // Text files named as songs: the worker cannot decode them.
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
      songs.push_back((archive / name).string());
      std::ofstream(songs.back()) << "not a song\n";
    }
    Open();
    const Image loop = Shot(kLoopButton);
    session.input().Click(At(kLoop));
    ASSERT_TRUE(Changes(kLoopButton, loop, 10)) << "Loop did not switch on";
  }
  // The worker reports the Stop posted last, and nothing was posted after it.
  bool Stopped() const {
    const std::string job = session.JobText(), status = session.StatusText();
    return ValueOf(job, "command") == "stop" && ValueOf(status, "Status") == "stop" &&
           JobNumberOf(status) == JobNumberOf(job);
  }
  int Boxes() const { return Occurrences(session.Output(), "[Play] "); }

  std::vector<std::string> songs;
};

TEST_F(UnplayableList, EachSongIsNamedOnceThenPlayingStops) {
  session.input().DoubleClick(At(ListerRow(0)));
  int lastPlay = -1;
  for (const std::string& song : songs) {
    ASSERT_TRUE(session.screen().WaitForWindow("Play")) << session.Output();
    lastPlay = JobNumberOf(session.JobText());  // the job of the song the box names
    ASSERT_TRUE(session.AnswerMessageBox("Play"));
    EXPECT_EQ(Occurrences(session.Output(), kSkipped + song + "\n"), 1) << session.Output();
  }
  // The next job is the Stop pressed now: the round was not begun again.
  session.input().Click(At(kStop));
  ASSERT_TRUE(WaitFor([&] { return Stopped(); })) << session.JobText() << "\n" << session.Output();
  EXPECT_EQ(JobNumberOf(session.JobText()), lastPlay + 1);
  EXPECT_EQ(Boxes(), 3) << session.Output();
}

TEST_F(UnplayableList, StopPressedWhileABoxStandsEndsPlaying) {
  session.input().DoubleClick(At(ListerRow(0)));
  ASSERT_TRUE(session.screen().WaitForWindow("Play")) << session.Output();
  session.input().Click(At(kStop));
  ASSERT_TRUE(session.AnswerMessageBox("Play"));
  ASSERT_TRUE(WaitFor([&] { return Stopped(); })) << session.JobText() << "\n" << session.Output();
  EXPECT_EQ(Boxes(), 1) << session.Output();
}

TEST_F(UnplayableList, StopPressedRightAfterABoxEndsPlaying) {
  session.input().DoubleClick(At(ListerRow(0)));
  ASSERT_TRUE(session.AnswerMessageBox("Play")) << session.Output();
  session.input().Click(At(kStop));
  // The next song may have failed before Stop was pressed, and its box come first; nothing
  // comes after the Stop.
  ASSERT_TRUE(WaitFor([&] {
    if (session.screen().Find("Play")) session.AnswerMessageBox("Play");
    return Stopped();
  })) << session.JobText() << "\n" << session.Output();
  EXPECT_LE(Boxes(), 2) << session.Output();
}

}  // namespace
}  // namespace journey::main_window
