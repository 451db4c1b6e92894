// Loop is a switch read only when the last song of a list ends: switched on and off while a song
// plays, it leaves that song playing where it is, with no window manager and under one.
#include "journey/tests/main_window.h"
#include "journey/tests/play_texts.h"

namespace journey::main_window {
namespace {

constexpr Point kLoop{169, 518};
constexpr Rect kLoopButton{153, 502, 32, 32};

// The parameter: the window manager that runs, or none.
class LoopSwitch : public MainWindow, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    if (*GetParam() && !session.StartWindowManager(GetParam()))
      GTEST_SKIP() << GetParam() << " is not installed";
  }
};

TEST_P(LoopSwitch, SwitchedOnAndOffWhileASongPlaysLeavesItPlaying) {
  fs::create_directories(archive / "Album");
  const std::string first = Song("Album/01 First tone.wav", {440, 40});
  Song("Album/02 Second tone.wav", {660, 40});
  Open();
  ASSERT_TRUE(ListsAndPlaysFirstSong(0, 440)) << Heard();
  const int played = JobNumberOf(session.JobText());
  ASSERT_EQ(ValueOf(session.JobText(), "file000"), first);
  // Until the song has played `seconds`, or another job replaced it.
  auto playsUntil = [&](double seconds) {
    return WaitFor([&] {
      return session.WorkerAudio().Seconds() >= seconds || JobNumberOf(session.JobText()) != played;
    });
  };

  ASSERT_TRUE(playsUntil(11));
  const Image out = Shot(kLoopButton);
  session.input().Click(At(kLoop));
  ASSERT_TRUE(Changes(kLoopButton, out, 10)) << "Loop did not light";
  ASSERT_TRUE(playsUntil(14));
  const Image lit = Shot(kLoopButton);
  session.input().Click(At(kLoop));
  ASSERT_TRUE(Changes(kLoopButton, lit, 10)) << "Loop did not go out";

  // Two more seconds of the song and the worker's status writes read meanwhile: the program had
  // its chance to move on.
  ASSERT_TRUE(playsUntil(session.WorkerAudio().Seconds() + 2));
  ASSERT_TRUE(session.WaitForStatusWrites(4));
  EXPECT_EQ(JobNumberOf(session.JobText()), played) << session.JobText();
  EXPECT_EQ(ValueOf(session.JobText(), "file000"), first);
  EXPECT_TRUE(Hears(440)) << Heard();
}

INSTANTIATE_TEST_SUITE_P(Desktops, LoopSwitch, ::testing::Values("", "openbox"),
                         [](const auto& info) { return *info.param ? info.param : "NoManager"; });

}  // namespace
}  // namespace journey::main_window
