// Loop is a switch read only when the last song of a list ends: switched on and off while a song
// plays, it leaves that song playing where it is, with no window manager and under one.
#include <string>
#include <tuple>

#include "journey/tests/main_window.h"
#include "journey/tests/play_texts.h"

namespace journey::main_window {
namespace {

constexpr Point kLoop{169, 518};
constexpr Rect kLoopButton{153, 502, 32, 32};

// How the pointer comes to Loop for each press: straight there, or from resting on Forward until
// its tip shows, over Stop, to rest on Loop until its own tip shows, pressed while that stands.
enum class Approach { Straight, ThroughTips };

// The parameters: the window manager that runs (or none) and the approach.
class LoopSwitch : public MainWindow,
                   public ::testing::WithParamInterface<std::tuple<const char*, Approach>> {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    const char* manager = std::get<0>(GetParam());
    if (*manager && !session.StartWindowManager(manager))
      GTEST_SKIP() << manager << " is not installed";
  }
  // Presses Loop as the parameter says; false when a tip it waits for never shows.
  bool PressLoop() {
    if (std::get<1>(GetParam()) == Approach::ThroughTips) {
      const Screen& screen = session.screen();
      session.input().Move(At(kForward));
      if (!screen.WaitForWindow("QuickTip")) return false;
      session.input().Move(At(kStop));
      session.input().Move(At(kLoop));
      if (!screen.WaitForWindowGone("QuickTip") || !screen.WaitForWindow("QuickTip")) return false;
    }
    session.input().Click(At(kLoop));
    return true;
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
  ASSERT_TRUE(PressLoop()) << "a tip did not show";
  ASSERT_TRUE(Changes(kLoopButton, out, 10)) << "Loop did not light";
  ASSERT_TRUE(playsUntil(14));
  const Image lit = Shot(kLoopButton);
  ASSERT_TRUE(PressLoop()) << "a tip did not show";
  ASSERT_TRUE(Changes(kLoopButton, lit, 10)) << "Loop did not go out";

  // Two more seconds of the song and the worker's status writes read meanwhile: the program had
  // its chance to move on.
  ASSERT_TRUE(playsUntil(session.WorkerAudio().Seconds() + 2));
  ASSERT_TRUE(session.WaitForStatusWrites(4));
  EXPECT_EQ(JobNumberOf(session.JobText()), played) << session.JobText();
  EXPECT_EQ(ValueOf(session.JobText(), "file000"), first);
  EXPECT_TRUE(Hears(440)) << Heard();
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, LoopSwitch,
    ::testing::Combine(::testing::Values("", "openbox"),
                       ::testing::Values(Approach::Straight, Approach::ThroughTips)),
    [](const auto& info) {
      const char* manager = std::get<0>(info.param);
      return std::string(*manager ? manager : "NoManager") +
             (std::get<1>(info.param) == Approach::ThroughTips ? "ThroughTips" : "Straight");
    });

}  // namespace
}  // namespace journey::main_window
