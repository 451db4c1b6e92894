// The visualiser as a user meets it: the small view moves with the music and rests without it,
// loud music makes a busier picture than silence, a click opens the visualiser's scene whose
// sliders are kept across a restart, and full screen covers the screen until Escape.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace journey {
namespace {

// Places in the main window (window-relative).
constexpr Rect kSmallView{42, 397, 145, 90};  // the view without the meter rows under it
constexpr Point kStop{97, 518};
constexpr Point kClose{730, 20};
// Places in the visualiser's scene, which lies at 9, 68 of the main window.
constexpr Rect kSceneView{25, 84, 320, 200};
constexpr Rect kPaceSlider{409, 90, 200, 12};
constexpr Rect kFadeSlider{409, 120, 200, 12};
constexpr Point kFullScreen{301, 306};

Rect OnScreen(const TopWindow& window, const Rect& r) {
  return {window.area.x + r.x, window.area.y + r.y, r.width, r.height};
}

// Pixels that changed between two pictures of the area taken `apart` from each other.
int Movement(Session& session, const Rect& area, Seconds apart = Seconds(0.2)) {
  const Image first = session.screen().Capture(area);
  std::this_thread::sleep_for(apart);
  return DifferingPixels(first, session.screen().Capture(area), 4);
}

// Total change of the area's pixels (sum of channel differences) over `pairs` frame pairs.
long Busyness(Session& session, const Rect& area, int pairs) {
  long total = 0;
  Image before = session.screen().Capture(area);
  for (int i = 0; i < pairs; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    Image now = session.screen().Capture(area);
    for (size_t k = 0; k < now.rgb.size(); ++k) total += std::abs(int(now.rgb[k]) - int(before.rgb[k]));
    before = std::move(now);
  }
  return total;
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Visualiser : public ::testing::Test {
 protected:
  // Starts the program playing a tone of that level; gives the main window.
  std::optional<TopWindow> StartPlaying(double level, double seconds = 40) {
    const std::string song = (session.MusicFolder() / "tone.wav").string();
    if (!WriteToneWav(song, {330, seconds, level})) return std::nullopt;
    if (!session.Start({song})) return std::nullopt;
    auto window = session.WaitForMainWindow();
    if (window) WaitFor([&] { return session.WorkerAudio().Seconds() > 0.3; }, Seconds(15));
    return window;
  }
  void Click(const TopWindow& window, Point at) { session.input().Click(window.At(at)); }

  Session session;
};

TEST_F(Visualiser, TheSmallViewMovesWhileASongPlaysAndRestsWhenItStops) {
  ASSERT_TRUE(session.Ready()) << session.Problem();
  auto window = StartPlaying(0.8);
  ASSERT_TRUE(window) << session.Output();
  const Rect view = OnScreen(*window, kSmallView);
  EXPECT_TRUE(WaitFor([&] { return Movement(session, view) > 500; }, Seconds(10)))
      << "the view does not move while the song plays\n" << session.Output();

  Click(*window, kStop);
  session.screen().WaitForStill(view, Seconds(0.3), Seconds(5));
  EXPECT_EQ(Movement(session, view), 0) << "the view still moves after the song stopped";
}

TEST_F(Visualiser, LoudMusicMakesABusierPictureThanSilence) {
  ASSERT_TRUE(session.Ready()) << session.Problem();
  long silent = 0, loud = 0;
  for (double level : {0.0, 0.9}) {
    auto window = StartPlaying(level);
    ASSERT_TRUE(window) << session.Output();
    const Rect view = OnScreen(*window, kSmallView);
    WaitFor([&] { return Movement(session, view, Seconds(0.1)) > 0; }, Seconds(5));
    (level == 0 ? silent : loud) = Busyness(session, view, 25);
    session.Stop();
  }
  EXPECT_GT(loud, 2 * silent) << "silent " << silent << ", loud " << loud;
}

TEST_F(Visualiser, TheSceneItsSlidersAndFullScreen) {
  ASSERT_TRUE(session.Ready()) << session.Problem();
  auto window = StartPlaying(0.7, 60);
  ASSERT_TRUE(window) << session.Output();

  // A click on the small view opens the scene with the bigger view, which moves.
  Click(*window, {kSmallView.x + 70, kSmallView.y + 40});
  const Rect sceneView = OnScreen(*window, kSceneView);
  ASSERT_TRUE(WaitFor([&] { return Movement(session, sceneView) > 2000; }, Seconds(10)))
      << "the scene's view does not move\n" << session.Output();

  // The sliders: pace a quarter, fade three quarters of the way.
  Click(*window, {kPaceSlider.x + 50, kPaceSlider.y + 6});
  Click(*window, {kFadeSlider.x + 150, kFadeSlider.y + 6});
  const Rect sliders = OnScreen(*window, {kPaceSlider.x, kPaceSlider.y, 200, 42});
  const Image slidersSet = session.screen().WaitForStill(sliders);

  // Full screen covers the whole screen; Escape gives the desktop back as it was.
  const Image desktop = session.screen().Capture();
  Click(*window, kFullScreen);
  const Rect screen = session.screen().Bounds();
  auto full = session.screen().WaitForWindow("Visualiser", Seconds(10));
  ASSERT_TRUE(full) << session.Output();
  EXPECT_EQ(full->area.width, screen.width);
  EXPECT_EQ(full->area.height, screen.height);
  EXPECT_TRUE(WaitFor([&] {
    return DifferingPixels(session.screen().Capture(), desktop, OnScreen(*window, {0, 0, 750, 68})) > 5000;
  })) << "the main window still shows over the full-screen picture";
  EXPECT_GT(Movement(session, screen), 2000) << "the full-screen picture does not move";

  session.input().Key("Escape");
  EXPECT_TRUE(session.screen().WaitForWindowGone("Visualiser")) << session.Output();
  const Rect titleBar = OnScreen(*window, {0, 0, 750, 68});
  EXPECT_TRUE(WaitFor([&] {
    return DifferingPixels(session.screen().Capture(titleBar), desktop.Crop(titleBar)) < 50;
  })) << "the window is not back as it was";
  EXPECT_TRUE(WaitFor([&] { return Movement(session, sceneView) > 2000; }))
      << "the window view does not go on after full screen";

  // The sliders' values are kept in the options file when the program ends, and come back.
  Click(*window, kClose);
  ASSERT_TRUE(session.WaitForExit(Seconds(15))) << session.Output();
  // The options file lives in the user's folder (in the program's folder before per-user places).
  fs::path optionsFile = session.UserFolder() / "animation.opt";
  if (!fs::exists(optionsFile)) optionsFile = session.ProgramFolder() / "animation.opt";
  const std::string options = FileText(optionsFile);
  EXPECT_NE(options.find("Option.Pace.Value=400"), std::string::npos) << options;
  EXPECT_NE(options.find("Option.Fade.Value=75"), std::string::npos) << options;

  ASSERT_TRUE(session.Start());
  window = session.WaitForMainWindow();
  ASSERT_TRUE(window) << session.Output();
  Click(*window, {kSmallView.x + 70, kSmallView.y + 40});
  EXPECT_TRUE(WaitFor([&] {
    return DifferingPixels(session.screen().Capture(sliders), slidersSet) == 0;
  })) << "the sliders do not show the kept pace and fade";
  session.Stop();
  if (optionsFile.parent_path() == session.ProgramFolder()) {
    fs::remove(optionsFile);
    fs::remove(session.ProgramFolder() / "tunegarden.opt");
  }
}

}  // namespace
}  // namespace journey
