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

// What a scene covers in the window at its own size: the content band, 9 pixels in from either
// side, between the title strip and the transport bar.
constexpr Rect kSceneArea{9, 68, 732, 428};

struct Scene {
  const char* name;
  Point open;             // what opens it, in the window at its own size
  // That control keeps its distance from the right edge; else it sits in the left column, which
  // takes a third of a change of width, and keeps its distance from the bottom.
  bool followsRight;
  Point close;            // its close button, window-relative (it stays where it is)
  Point plain;            // a spot of the panel's plain colour, scene-relative
};
constexpr Scene kScenes[] = {
    {"options", {674, 50}, true, {635, 466}, {100, 380}},   // B_Options, B_OptionsClose
    {"record", {646, 50}, true, {599, 452}, {600, 300}},    // B_Record, B_RecordClose
    {"visualiser", {112, 437}, false, {679, 472}, {600, 400}},  // A_WaveVisual, B_AnimClose
};

class MaximisedScenes : public SizedWindow, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  MaximisedScenes() : SizedWindow(SessionOptions{GetParam().width, GetParam().height}) {}

  // Opens the scene in the window grown by dx, dy; false when the window does not change.
  bool OpenScene(const Scene& scene, int dx, int dy) {
    const Image before = Shot(kSceneArea);
    session.input().Click(At({scene.open.x + (scene.followsRight ? dx : dx / 3),
                              scene.open.y + (scene.followsRight ? 0 : dy)}));
    if (!Changes(kSceneArea, before, 1000)) return false;
    Settle();
    return true;
  }
  bool CloseScene(const Scene& scene) {
    const Image before = Shot(kSceneArea);
    session.input().Click(At(scene.close));
    if (!Changes(kSceneArea, before, 1000)) return false;
    Settle();
    return true;
  }
  // Faults of the scene in the window grown by dx, dy, against the scene in the window at its
  // own size: its panel at the top left as it was, and the rest of the band the panel's plain
  // colour throughout (nothing of the lists or the left column beside or under it).
  static std::string CoverFaults(const Scene& scene, const Image& own, const Image& now, int dx,
                                 int dy) {
    std::string faults;
    if (DifferingPixels(now.Crop(kSceneArea), own.Crop(kSceneArea), 0) != 0)
      faults += "the panel differs from the panel at the window's own size\n";
    const uint32_t plain = own.Rgb(kSceneArea.x + scene.plain.x, kSceneArea.y + scene.plain.y);
    const int right = kSceneArea.x + kSceneArea.width, bottom = kSceneArea.y + kSceneArea.height;
    const Rect beside{right, kSceneArea.y, dx, kSceneArea.height + dy};
    const Rect under{kSceneArea.x, bottom, kSceneArea.width, dy};
    for (const auto& [part, what] : {std::pair{beside, "right of"}, std::pair{under, "under"}}) {
      const int off = part.width * part.height - PixelsOfColour(now, part, plain, 0);
      if (off != 0)
        faults += std::to_string(off) + " pixels " + what + " the panel are not its plain colour\n";
    }
    // The window's own edges beyond the band stay the main window's.
    if (DifferingPixels(now.Crop({right + dx, kSceneArea.y, 9, kSceneArea.height}),
                        own.Crop({right, kSceneArea.y, 9, kSceneArea.height}), 0) != 0)
      faults += "the band does not end 9 pixels before the right edge\n";
    return faults;
  }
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
