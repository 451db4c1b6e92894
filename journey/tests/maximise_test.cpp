// Maximise and restore with the skin's own button, on the screen sizes users have, with and
// without a window manager: the maximised window is laid out soundly, and the same button
// brings back the window exactly as it was, at its place and pixel for pixel, twice in a row.
// Nothing plays, so nothing on the window moves by itself; the pointer waits off the window
// for every picture, so that no button shows its roll-over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

constexpr Point kMaximize{702, 20};  // B_Maximize, from the right edge of a 750 wide window

struct ScreenCase {
  int width, height;
  bool manager;
};

std::string Name(const ::testing::TestParamInfo<ScreenCase>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
         (info.param.manager ? "_openbox" : "_bare");
}

class Maximise : public MainWindow, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  Maximise() : MainWindow(SessionOptions{GetParam().width, GetParam().height}) {}

  // The pointer where no control of the window reacts to it.
  void PointerAway() {
    const Rect screen = session.screen().Bounds();
    session.input().Move({screen.x + screen.width - 3, screen.y + screen.height - 3});
  }
  // The main window once it stands at `area` (size and place come apart), painted and still;
  // gives where it stands at the end.
  Rect WindowAt(const Rect& area) {
    WaitFor([&] {
      auto now = session.screen().Find(kMainWindowTitle);
      if (now) window = *now;
      return now && now->area.x == area.x && now->area.y == area.y &&
             now->area.width == area.width && now->area.height == area.height;
    }, Seconds(10));
    Settle();
    return window.area;
  }
  static std::string Text(const Rect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " +
           std::to_string(r.x) + "," + std::to_string(r.y);
  }
  // The whole window, with the pointer away and the painting finished.
  Image Picture() {
    PointerAway();
    Settle();
    return Shot({0, 0, window.area.width, window.area.height});
  }
  void Keep(const Image& image, const std::string& name) {
    image.SavePng((session.Root() / (name + ".png")).string());
  }
  // Maximises with the skin's button, restores with it again; compares the window before and
  // after, place and pixels.
  void RoundTrip(const std::string& name) {
    const Rect screen = session.screen().Bounds();
    const Image before = Picture();
    const Rect place = window.area;
    // Nothing on the window moves by itself: the comparison below needs no mask.
    ASSERT_EQ(DifferingPixels(before, Picture(), 0), 0) << "the window changes while idle";

    session.input().Click(At(kMaximize));
    ASSERT_EQ(Text(WindowAt(screen)), Text(screen)) << "not maximised\n" << session.Output();
    const Image maximised = Picture();
    if (std::getenv("JOURNEY_KEEP")) Keep(maximised, name + "-maximised");
    // The button keeps its distance from the right edge.
    session.input().Click(At({kMaximize.x + screen.width - place.width, kMaximize.y}));
    ASSERT_EQ(Text(WindowAt(place)), Text(place)) << "not restored\n" << session.Output();

    const Image after = Picture();
    const int differ = DifferingPixels(before, after, 0);
    if (differ != 0) {
      Keep(before, name + "-before");
      Keep(after, name + "-after");
    }
    EXPECT_EQ(differ, 0) << "pixels differ after the round trip (JOURNEY_KEEP=1 keeps the pictures in "
                       << session.Root() << ")";
  }
};

TEST_P(Maximise, RestoreGivesBackTheWindowPixelForPixel) {
  if (GetParam().manager && !session.StartWindowManager("openbox"))
    GTEST_SKIP() << "openbox is not installed";
  Open();
  if (GetParam().manager) EXPECT_TRUE(window.framed) << "no window manager holds the main window";
  RoundTrip("first");
  RoundTrip("second");
}

INSTANTIATE_TEST_SUITE_P(Screens, Maximise,
                         ::testing::Values(ScreenCase{1024, 768, false}, ScreenCase{1024, 768, true},
                                           ScreenCase{1366, 768, false}, ScreenCase{1366, 768, true},
                                           ScreenCase{1600, 1000, false}, ScreenCase{1600, 1000, true},
                                           ScreenCase{1920, 1080, false}, ScreenCase{1920, 1080, true},
                                           ScreenCase{2560, 1440, false}, ScreenCase{2560, 1440, true}),
                         Name);

}  // namespace
}  // namespace journey::main_window
