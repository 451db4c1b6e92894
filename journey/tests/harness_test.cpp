// The harness itself against today's program: the window appears with its skin, a real click
// changes a button, and a song named on the command line is heard in the worker's sound.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace journey {
namespace {

// The play, stop and close buttons' places in the main window. The stop button is the one
// pressed: its pressed picture stays while it is held, where the play button's gives way to the
// player's state at its next tick, too soon for a busy machine to see.
constexpr Point kPlay{45, 502};
constexpr Point kStop{81, 502};
constexpr Rect kStopArea{81, 502, 32, 32};
constexpr Point kClose{718, 8};
// Every wait is for something the screen or the sound shows; its limit is only a guard that a
// fault takes, never a loaded machine.
constexpr Seconds kGuard{120};

TEST(Harness, TheMainWindowShowsItsSkinAndAnswersAClick) {
  Session session;
  ASSERT_TRUE(session.Ready()) << session.Problem();
  ASSERT_TRUE(session.Start());
  auto window = session.WaitForMainWindow(kGuard);
  ASSERT_TRUE(window) << session.Output();
  EXPECT_EQ(window->area.width, 750);
  EXPECT_EQ(window->area.height, 540);

  const std::string stage = session.ProgramFolder().string() + "/";
  ASSERT_TRUE(WaitFor([&] {
    return DiffersFromPicture(session.screen().Capture(*window), stage + "play_up.bmp", kPlay) == 0;
  }, kGuard)) << "the play button's picture is not on screen";
  Image shot = session.screen().Capture(*window);
  EXPECT_EQ(DiffersFromPicture(shot, stage + "close_up.bmp", kClose), 0);

  // Pressing the button (held down) shows its pressed picture for as long as it is held; letting
  // go takes it away.
  const Rect stop_on_screen{window->area.x + kStopArea.x, window->area.y + kStopArea.y,
                            kStopArea.width, kStopArea.height};
  session.input().Move(window->At(kStop.x + kStopArea.width / 2, kStop.y + kStopArea.height / 2));
  session.input().Press(Button::Left);
  const std::string stop_down = stage + "stop_down.bmp";
  EXPECT_TRUE(WaitFor([&] {
    return DiffersFromPicture(session.screen().Capture(*window), stop_down, kStop) == 0;
  }, kGuard)) << "the pressed picture did not show";
  const Image pressed = session.screen().Capture(stop_on_screen);
  session.input().Release(Button::Left);
  EXPECT_TRUE(session.screen().WaitForChange(stop_on_screen, pressed, 100, kGuard))
      << "the pressed picture stayed after the release";
}

TEST(Harness, ASongGivenOnTheCommandLineIsHeard) {
  Session session;
  ASSERT_TRUE(session.Ready()) << session.Problem();
  const std::string song = (session.MusicFolder() / "tone 660.mp3").string();
  ASSERT_TRUE(WriteToneMp3(song, {660, 8, 0.5}));
  ASSERT_TRUE(session.Start({song}));
  ASSERT_TRUE(session.WaitForMainWindow(kGuard)) << session.Output();

  AudioProbe worker = session.WorkerAudio();
  EXPECT_TRUE(WaitFor([&] { return worker.Playing(660); }, kGuard))
      << "heard " << DominantFrequency(worker.Latest(0.4)) << " Hz in " << worker.Seconds()
      << " s of sound\n" << session.Output();
  // The device's clock runs at the pace of playback: it goes on, and never runs ahead of the
  // time that passed around it (a busy machine can only hold it back), give or take a buffer.
  const auto clock = std::chrono::steady_clock::now();
  const double start = worker.Seconds();
  EXPECT_TRUE(WaitFor([&] { return worker.Seconds() - start >= 2.0; }, kGuard));
  const double played = worker.Seconds() - start;
  const double wall = Seconds(std::chrono::steady_clock::now() - clock).count();
  EXPECT_LE(played, wall + 0.05);
}

// A window whose program never answers its pings is never called painted: the wait fails the
// test rather than letting it look at a picture from before.
TEST(Harness, WaitingForThePaintingOfAProgramThatDoesNotAnswerFails) {
  Session session;
  ASSERT_TRUE(session.Ready()) << session.Problem();
  Display* x = session.screen().X();
  ASSERT_NE(x, nullptr);
  TopWindow silent;
  silent.area = {10, 10, 60, 40};
  // The test's own connection holds the window and never answers what is sent to it.
  silent.id = XCreateSimpleWindow(x, DefaultRootWindow(x), 10, 10, 60, 40, 0, 0, 0);
  XMapWindow(x, silent.id);
  XSync(x, False);
  EXPECT_NONFATAL_FAILURE(session.screen().WaitForPainted(silent, silent.area, Seconds(0.1), Seconds(1)),
                          "does not answer");
}

}  // namespace
}  // namespace journey
