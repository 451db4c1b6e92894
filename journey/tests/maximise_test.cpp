// Maximise and restore with the skin's own button, on the screen sizes users have, with and
// without a window manager: the maximised window is laid out soundly, and the same button
// brings back the window exactly as it was, at its place and pixel for pixel, twice in a row.
// Nothing plays, so nothing on the window moves by itself; the pointer waits off the window
// for every picture, so that no button shows its roll-over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "journey/tests/sized_window.h"

namespace journey::main_window {
namespace {

class Maximise : public SizedWindow, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  Maximise() : SizedWindow(SessionOptions{GetParam().width, GetParam().height}) {}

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
    const std::string faults =
        LayoutFaults(before, maximised, screen.width - place.width, screen.height - place.height);
    if (!faults.empty() || std::getenv("JOURNEY_KEEP")) Keep(maximised, name + "-maximised");
    EXPECT_EQ(faults, "") << "the maximised layout (" << name << ")";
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

TEST_P(Maximise, LaysOutSoundlyAndRestoresPixelForPixel) {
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
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return Name(info); });

}  // namespace
}  // namespace journey::main_window
