// The options, record and visualiser scenes opened in a maximised window, on large screens with
// and without a window manager: each covers the whole content band, as it covers it in the
// window at its own size, its panel at the top left and the rest in the panel's plain colour,
// with nothing of the lists showing beside or under it; once restored, each opens again exactly
// as it did before the window was maximised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journey/tests/sized_window.h"

namespace journey::main_window {
namespace {

class MaximisedScenes : public SizedWindow, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  MaximisedScenes() : SizedWindow(SessionOptions{GetParam().width, GetParam().height}) {}
};

TEST_P(MaximisedScenes, CoverTheBandAndComeBackAsTheyWere) {
  if (GetParam().manager && !session.StartWindowManager("openbox"))
    GTEST_SKIP() << "openbox is not installed";
  Open();
  const Rect screen = session.screen().Bounds();
  const Rect place = window.area;
  const int dx = screen.width - place.width, dy = screen.height - place.height;

  // Each scene as it shows at the window's own size, once it has been opened and closed before
  // (its close button then shows as it will from now on).
  std::vector<Image> own;
  for (const Scene& scene : kScenes) {
    ASSERT_TRUE(OpenScene(scene, 0, 0)) << scene.name << " did not open\n" << session.Output();
    ASSERT_TRUE(CloseScene(scene)) << scene.name << " did not close";
    ASSERT_TRUE(OpenScene(scene, 0, 0)) << scene.name << " did not open again";
    own.push_back(Picture());
    ASSERT_TRUE(CloseScene(scene)) << scene.name << " did not close";
  }

  session.input().Click(At(kMaximize));
  ASSERT_EQ(Text(WindowAt(screen)), Text(screen)) << "not maximised\n" << session.Output();
  for (size_t i = 0; i < std::size(kScenes); ++i) {
    const Scene& scene = kScenes[i];
    ASSERT_TRUE(OpenScene(scene, dx, dy)) << scene.name << " did not open maximised";
    const Image now = Picture();
    const std::string faults = CoverFaults(scene, own[i], now, dx, dy);
    if (!faults.empty()) Keep(now, std::string(scene.name) + "-maximised");
    EXPECT_EQ(faults, "") << scene.name << " in the maximised window (pictures in "
                          << session.Root() << ")";
    ASSERT_TRUE(CloseScene(scene)) << scene.name << " did not close";
  }

  session.input().Click(At({kMaximize.x + dx, kMaximize.y}));
  ASSERT_EQ(Text(WindowAt(place)), Text(place)) << "not restored\n" << session.Output();
  for (size_t i = 0; i < std::size(kScenes); ++i) {
    const Scene& scene = kScenes[i];
    ASSERT_TRUE(OpenScene(scene, 0, 0)) << scene.name << " did not open restored";
    const Image again = Picture();
    const int differ = DifferingPixels(own[i], again, 0);
    if (differ != 0) {
      Keep(own[i], std::string(scene.name) + "-before");
      Keep(again, std::string(scene.name) + "-restored");
    }
    EXPECT_EQ(differ, 0) << scene.name << " after the window was restored";
    ASSERT_TRUE(CloseScene(scene)) << scene.name << " did not close";
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, MaximisedScenes,
                         ::testing::Values(ScreenCase{1920, 1080, false}, ScreenCase{1920, 1080, true},
                                           ScreenCase{2560, 1440, false}, ScreenCase{2560, 1440, true}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return Name(info); });

}  // namespace
}  // namespace journey::main_window
