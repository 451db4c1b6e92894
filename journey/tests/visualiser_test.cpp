// The visualiser as a user meets it: the small view moves with the music and rests without it,
// stands still while another program's window covers it and moves again at once when uncovered,
// loud music makes a busier picture than silence, a click opens the visualiser's scene whose
// sliders are kept across a restart, and full screen covers the screen until Escape.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "journey/fixtures.h"
#include "journey/session.h"

// Last, and without the macros that clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status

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
constexpr Rect kPictureList{25, 322, 320, 20};
constexpr Point kAddPicture{53, 362};
constexpr Point kResetPictures{117, 362};

Rect OnScreen(const TopWindow& window, const Rect& r) {
  return {window.area.x + r.x, window.area.y + r.y, r.width, r.height};
}

// Total change of the area's pixels (sum of channel differences) between pictures taken about a
// frame (40 ms) apart, over `song` seconds of the song's sound: a starved machine draws and
// plays slower alike. -1 when the song stops sounding first.
long Busyness(Session& session, const Rect& area, double song) {
  long total = 0;
  Image before = session.screen().Capture(area);
  const double until = session.WorkerAudio().Seconds() + song;
  const bool measured = WaitFor([&] {
    Image now = session.screen().Capture(area);
    for (size_t k = 0; k < now.rgb.size(); ++k) total += std::abs(int(now.rgb[k]) - int(before.rgb[k]));
    before = std::move(now);
    return session.WorkerAudio().Seconds() >= until;
  }, kGuard, std::chrono::milliseconds(40));
  return measured ? total : -1;
}

// Another program's window: a plain X window of the test's own connection, placed where the
// user put it (a window manager frames it), destroyed with the object.
class OtherProgramWindow {
 public:
  OtherProgramWindow(Display* display, const Rect& area) : display_(display) {
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), area.x, area.y,
                                  unsigned(area.width), unsigned(area.height), 0,
                                  BlackPixel(display, screen), WhitePixel(display, screen));
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = area.x, hints.y = area.y, hints.width = area.width, hints.height = area.height;
    XSetWMNormalHints(display, window_, &hints);
    XStoreName(display, window_, "Another program");
    XMapRaised(display, window_);
    XSync(display, False);
  }
  ~OtherProgramWindow() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  // True when the screen shows this window (or its frame) at the point.
  bool ShownAt(Point p) const {
    const ::Window root = DefaultRootWindow(display_);
    int x = 0, y = 0;
    ::Window top = 0;
    if (!XTranslateCoordinates(display_, root, root, p.x, p.y, &x, &y, &top) || !top) return false;
    for (::Window w = window_; w && w != root;) {
      if (w == top) return true;
      ::Window r = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display_, w, &r, &parent, &children, &count)) return false;
      if (children) XFree(children);
      w = parent;
    }
    return false;
  }

 private:
  Display* display_;
  ::Window window_ = 0;
};

// A small 24-bit BMP of one colour.
bool WriteBmp(const fs::path& path, int width, int height, uint8_t grey) {
  const int stride = (width * 3 + 3) / 4 * 4;
  std::string bytes(54 + size_t(stride) * height, '\0');
  auto u32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = char(v >> (8 * k));
  };
  bytes[0] = 'B', bytes[1] = 'M';
  u32(2, uint32_t(bytes.size()));
  u32(10, 54);
  u32(14, 40);
  u32(18, uint32_t(width));
  u32(22, uint32_t(height));
  bytes[26] = 1;
  bytes[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) bytes[54 + size_t(y) * stride + x] = char(grey);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  return fs::exists(path);
}

// The options file of a set: in the user's folder (in the program's folder before per-user
// places).
fs::path OptionsFile(Session& session, const std::string& name) {
  fs::path file = session.UserFolder() / name;
  return fs::exists(file) ? file : session.ProgramFolder() / name;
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
    if (window) WaitFor([&] { return session.WorkerAudio().Seconds() > 0.3; });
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
  EXPECT_TRUE(WaitFor([&] { return Movement(session.screen(), view) > 500; }))
      << "the view does not move while the song plays\n" << session.Output();

  Click(*window, kStop);
  ASSERT_TRUE(session.WaitForWorkerSilence()) << "Stop: still sounding";
  ASSERT_TRUE(session.screen().PingProgram(*window)) << "the program does not answer";
  ASSERT_TRUE(session.screen().PingProgram(*window)) << "the program does not answer";
  const Image rested = session.screen().WaitForStill(view);
  // Over a second of the worker's ticks (five status writes, 200 ms apart while it is awake)
  // and two more pings, a frame thread left running would have drawn and shown dozens of frames.
  ASSERT_TRUE(session.WaitForStatusWrites(5)) << "the worker writes no status";
  ASSERT_TRUE(session.screen().PingProgram(*window)) << "the program does not answer";
  ASSERT_TRUE(session.screen().PingProgram(*window)) << "the program does not answer";
  EXPECT_EQ(DifferingPixels(session.screen().Capture(view), rested, 4), 0)
      << "the view still moves after the song stopped";
}

// Another program's window over the main window but for the view's left strip: the visualiser
// draws nothing meanwhile, so the strip stands still while the song plays on; uncovered, it moves
// again at once.
void CoveredViewStandsStill(Session& session, bool manager) {
  if (manager && !session.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
  const std::string song = (session.MusicFolder() / "tone.wav").string();
  ASSERT_TRUE(WriteTonesWav(song, {{220, 20, 0.8}, {660, 20, 0.5}, {330, 20, 0.9}}));
  ASSERT_TRUE(session.Start({song}));
  auto window = session.WaitForMainWindow();
  ASSERT_TRUE(window) << session.Output();
  const Rect view = OnScreen(*window, kSmallView);
  const Rect strip{view.x, view.y, 40, view.height};
  ASSERT_TRUE(WaitFor([&] { return Movement(session.screen(), strip) > 0; }))
      << "the view's strip does not move while the song plays\n" << session.Output();

  auto songAt = [&](double seconds) {
    return WaitFor([&] { return session.WorkerAudio().Seconds() > seconds; });
  };
  {
    const Rect over{view.x + 46, window->area.y,
                    window->area.x + window->area.width - (view.x + 46), window->area.height};
    OtherProgramWindow cover(session.screen().X(), over);
    ASSERT_TRUE(WaitFor([&] { return cover.ShownAt(view.Centre()) && !cover.ShownAt(strip.Centre()); }))
        << "the other program's window does not lie over the view's centre alone";
    // A frame already on its way may still arrive; then nothing for two seconds of the song.
    ASSERT_TRUE(songAt(session.WorkerAudio().Seconds() + 0.5)) << session.Output();
    const Image still = session.screen().Capture(strip);
    ASSERT_TRUE(songAt(session.WorkerAudio().Seconds() + 2)) << session.Output();
    // And the program has shown every frame it was handed by then.
    ASSERT_TRUE(session.screen().PingProgram(*window)) << "the program does not answer";
    ASSERT_TRUE(session.screen().PingProgram(*window)) << "the program does not answer";
    EXPECT_EQ(DifferingPixels(session.screen().Capture(strip), still), 0)
        << "the covered view went on drawing";
  }
  // Uncovered, it moves again at once: within two seconds of the song.
  const double uncovered = session.WorkerAudio().Seconds();
  bool moved = false;
  ASSERT_TRUE(WaitFor([&] {
    return (moved = Movement(session.screen(), strip) > 0) ||
           session.WorkerAudio().Seconds() > uncovered + 2;
  })) << "the song stopped sounding\n" << session.Output();
  EXPECT_TRUE(moved) << "the view does not move again when uncovered\n" << session.Output();
}

TEST(VisualiserCovered, StandsStillUnderAnotherProgramsWindowWithoutAWindowManager) {
  Session session;
  ASSERT_TRUE(session.Ready()) << session.Problem();
  CoveredViewStandsStill(session, false);
}

TEST(VisualiserCovered, StandsStillUnderAnotherProgramsWindowUnderOpenbox) {
  Session session;
  ASSERT_TRUE(session.Ready()) << session.Problem();
  CoveredViewStandsStill(session, true);
}

// How busy the small view is over two seconds of a tone of that level, in a session of its own.
long BusynessAt(double level) {
  Session session;
  const std::string song = (session.MusicFolder() / "tone.wav").string();
  if (!session.Ready() || !WriteToneWav(song, {330, 40, level}) || !session.Start({song})) return -1;
  auto window = session.WaitForMainWindow();
  if (!window) return -1;
  const Rect view = OnScreen(*window, kSmallView);
  // Measured between the visualiser's opening phase (dimmed for its first two seconds) and the
  // first automatic change of effect: 2.6 to 4.6 s after the view came up.
  WaitFor([&] { return Movement(session.screen(), view, Seconds(0.05)) > 0; });
  const double shown = session.WorkerAudio().Seconds();
  WaitFor([&] { return session.WorkerAudio().Seconds() > shown + 2.6; });
  return Busyness(session, view, 0.48);
}

TEST(VisualiserLevels, LoudMusicMakesABusierPictureThanSilence) {
  const long silent = BusynessAt(0.0), loud = BusynessAt(0.9);
  ASSERT_GE(silent, 0);
  ASSERT_GE(loud, 0);
  EXPECT_GT(loud, 2 * silent) << "silent " << silent << ", loud " << loud;
}

TEST_F(Visualiser, TheSceneItsSlidersAndFullScreen) {
  ASSERT_TRUE(session.Ready()) << session.Problem();
  auto window = StartPlaying(0.7, 60);
  ASSERT_TRUE(window) << session.Output();

  // A click on the small view opens the scene with the bigger view, which moves.
  Click(*window, {kSmallView.x + 70, kSmallView.y + 40});
  const Rect sceneView = OnScreen(*window, kSceneView);
  ASSERT_TRUE(WaitFor([&] { return Movement(session.screen(), sceneView) > 2000; }))
      << "the scene's view does not move\n" << session.Output();

  // The sliders: pace a quarter, fade three quarters of the way.
  Click(*window, {kPaceSlider.x + 50, kPaceSlider.y + 6});
  Click(*window, {kFadeSlider.x + 150, kFadeSlider.y + 6});
  const Rect sliders = OnScreen(*window, {kPaceSlider.x, kPaceSlider.y, 200, 42});
  const Image slidersSet = session.screen().WaitForPainted(*window, sliders);

  // Full screen covers the whole screen; Escape gives the desktop back as it was.
  const Image desktop = session.screen().Capture();
  Click(*window, kFullScreen);
  const Rect screen = session.screen().Bounds();
  auto full = session.screen().WaitForWindow("Visualiser");
  ASSERT_TRUE(full) << session.Output();
  EXPECT_EQ(full->area.width, screen.width);
  EXPECT_EQ(full->area.height, screen.height);
  EXPECT_TRUE(WaitFor([&] {
    return DifferingPixels(session.screen().Capture(), desktop, OnScreen(*window, {0, 0, 750, 540})) > 50000;
  })) << "the main window still shows over the full-screen picture";
  EXPECT_TRUE(WaitFor([&] { return Movement(session.screen(), screen) > 2000; }))
      << "the full-screen picture does not move";

  session.input().Key("Escape");
  EXPECT_TRUE(session.screen().WaitForWindowGone("Visualiser")) << session.Output();
  // The window's buttons are as they were (the title, time and meters move).
  const Rect windowButtons = OnScreen(*window, {640, 0, 110, 60});
  EXPECT_TRUE(WaitFor([&] {
    return DifferingPixels(session.screen().Capture(windowButtons), desktop.Crop(windowButtons)) == 0;
  })) << "the window is not back as it was";
  EXPECT_TRUE(WaitFor([&] { return Movement(session.screen(), sceneView) > 100; }))
      << "the window view does not go on after full screen";

  // Full screen also ends when another window takes the keyboard.
  Click(*window, kFullScreen);
  ASSERT_TRUE(session.screen().WaitForWindow("Visualiser")) << session.Output();
  session.input().Focus(*window);
  EXPECT_TRUE(session.screen().WaitForWindowGone("Visualiser")) << "full screen kept the screen";

  // The sliders' values are kept in the options file when the program ends, and come back.
  Click(*window, kClose);
  ASSERT_TRUE(session.WaitForExit()) << session.Output();
  const fs::path optionsFile = OptionsFile(session, "animation.opt");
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

TEST_F(Visualiser, PicturesChosenInTheDialogFillTheListAndTheOptionUntilReset) {
  ASSERT_TRUE(session.Ready()) << session.Problem();
  // The open dialog answers with the next of two pictures.
  const fs::path pictures = session.Home() / "Pictures";
  ASSERT_TRUE(WriteBmp(pictures / "pic1.bmp", 40, 30, 200));
  ASSERT_TRUE(WriteBmp(pictures / "pic2.bmp", 30, 40, 120));
  session.PutTool("zenity",
                  "#!/bin/sh\n"
                  "n=$(cat \"$HOME/zenity.count\" 2>/dev/null || echo 0); n=$((n + 1))\n"
                  "echo $n > \"$HOME/zenity.count\"\n"
                  "echo \"" + pictures.string() + "/pic$n.bmp\"\n");
  ASSERT_TRUE(session.Start());
  auto window = session.WaitForMainWindow();
  ASSERT_TRUE(window) << session.Output();
  Click(*window, {kSmallView.x + 70, kSmallView.y + 40});
  const Rect list = OnScreen(*window, kPictureList);
  ASSERT_TRUE(session.screen().WaitForWindow(kMainWindowTitle));
  const Rect addButton = OnScreen(*window, {kAddPicture.x - 20, kAddPicture.y - 10, 40, 20});
  ASSERT_TRUE(WaitFor([&] { return PixelsOfColour(session.screen().Capture(addButton), {0, 0, 40, 20}, 0x2C313C, 6) > 100; }))
      << "the scene did not open\n" << session.Output();
  const Image empty = session.screen().WaitForPainted(*window, list);

  for (int n = 1; n <= 2; ++n) {
    const Image before = session.screen().Capture(list);
    Click(*window, kAddPicture);
    EXPECT_TRUE(session.screen().WaitForChange(list, before, 20)) << "picture " << n << " not listed";
  }
  const Image two = session.screen().WaitForPainted(*window, list);
  EXPECT_GT(DifferingPixels(two, empty), 100);

  Click(*window, kClose);
  ASSERT_TRUE(session.WaitForExit()) << session.Output();
  const fs::path general = OptionsFile(session, "tunegarden.opt");
  const std::string kept = FileText(general);
  const std::string expected = "Option.AnimatorPictures.Value=" + (pictures / "pic1.bmp").string() +
                               "|" + (pictures / "pic2.bmp").string() + "|";
  EXPECT_NE(kept.find(expected), std::string::npos) << kept;

  // After a restart the scene lists them again; reset empties list and option.
  ASSERT_TRUE(session.Start());
  window = session.WaitForMainWindow();
  ASSERT_TRUE(window) << session.Output();
  Click(*window, {kSmallView.x + 70, kSmallView.y + 40});
  EXPECT_TRUE(WaitFor([&] { return DifferingPixels(session.screen().Capture(list), two) == 0; }))
      << "the kept pictures are not listed";
  Click(*window, kResetPictures);
  EXPECT_TRUE(WaitFor([&] { return DifferingPixels(session.screen().Capture(list), empty) == 0; }))
      << "the list is not empty after reset";
  Click(*window, kClose);
  ASSERT_TRUE(session.WaitForExit()) << session.Output();
  EXPECT_NE(FileText(OptionsFile(session, "tunegarden.opt")).find("Option.AnimatorPictures.Value=.\r"),
            std::string::npos);
  if (general.parent_path() == session.ProgramFolder()) {
    fs::remove(general);
    fs::remove(session.ProgramFolder() / "animation.opt");
  }
}

}  // namespace
}  // namespace journey
