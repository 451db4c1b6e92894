// The harness itself against today's program: the window appears with its skin, a real click
// changes a button, and a song named on the command line is heard in the worker's sound.
#include <gtest/gtest.h>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace journey {
namespace {

// The play and close buttons' places in the main window.
constexpr Point kPlay{45, 502};
constexpr Rect kPlayArea{45, 502, 32, 32};
constexpr Point kClose{718, 8};

TEST(Harness, TheMainWindowShowsItsSkinAndAnswersAClick) {
  Session session;
  ASSERT_TRUE(session.Ready()) << session.Problem();
  ASSERT_TRUE(session.Start());
  auto window = session.WaitForMainWindow();
  ASSERT_TRUE(window) << session.Output();
  EXPECT_EQ(window->area.width, 750);
  EXPECT_EQ(window->area.height, 540);

  const std::string stage = session.ProgramFolder().string() + "/";
  ASSERT_TRUE(WaitFor([&] {
    return DiffersFromPicture(session.screen().Capture(*window), stage + "play_up.bmp", kPlay) == 0;
  })) << "the play button's picture is not on screen";
  Image shot = session.screen().Capture(*window);
  EXPECT_EQ(DiffersFromPicture(shot, stage + "close_up.bmp", kClose), 0);

  // Pressing the button (held down) shows its pressed picture; the pointer over it, its hover one.
  const Rect play_on_screen{window->area.x + kPlayArea.x, window->area.y + kPlayArea.y,
                            kPlayArea.width, kPlayArea.height};
  Image before = session.screen().Capture(play_on_screen);
  session.input().Move(window->At(kPlay.x + kPlayArea.width / 2, kPlay.y + kPlayArea.height / 2));
  session.input().Press(Button::Left);
  EXPECT_TRUE(WaitFor([&] {
    return DiffersFromPicture(session.screen().Capture(*window), stage + "play_down.bmp", kPlay) == 0;
  })) << "the pressed picture did not show";
  session.input().Release(Button::Left);
  EXPECT_TRUE(session.screen().WaitForChange(play_on_screen, before, 100));
}

TEST(Harness, ASongGivenOnTheCommandLineIsHeard) {
  Session session;
  ASSERT_TRUE(session.Ready()) << session.Problem();
  const std::string song = (session.MusicFolder() / "tone 660.mp3").string();
  ASSERT_TRUE(WriteToneMp3(song, {660, 8, 0.5}));
  ASSERT_TRUE(session.Start({song}));
  ASSERT_TRUE(session.WaitForMainWindow()) << session.Output();

  AudioProbe worker = session.WorkerAudio();
  EXPECT_TRUE(WaitFor([&] { return worker.Playing(660); }, Seconds(15)))
      << "heard " << DominantFrequency(worker.Latest(0.4)) << " Hz in " << worker.Seconds()
      << " s of sound\n" << session.Output();
  // The device's clock runs at the pace of playback.
  const double start = worker.Seconds();
  const auto clock = std::chrono::steady_clock::now();
  WaitFor([&] { return worker.Seconds() - start >= 2.0; }, Seconds(6));
  const double wall = Seconds(std::chrono::steady_clock::now() - clock).count();
  EXPECT_NEAR(worker.Seconds() - start, wall, 0.3);
}

}  // namespace
}  // namespace journey
