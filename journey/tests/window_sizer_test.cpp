// The skin's size grips, dragged as a user drags them, with and without a window manager: the
// bottom-right grip, the bottom edge and the right edge each show the new outline on the screen
// while the button is held, and on release the window takes that size with its controls laid
// out for it. With a scene over the window the grips refuse.
#include <gtest/gtest.h>

#include <string>

#include "journey/tests/sized_window.h"

namespace journey::main_window {
namespace {

constexpr Point kDrag{120, 90};
constexpr Point kOptions{674, 50};  // B_Options

struct Grip {
  const char* name;
  Point at;            // where the user takes it, window-relative
  bool width, height;  // which of the two follow the pointer
};
// WS_001 (the corner), WS_002 (the bottom edge), WS_003 (the right edge).
constexpr Grip kGrips[] = {
    {"Corner", {742, 532}, true, true},
    {"BottomEdge", {400, 538}, false, true},
    {"RightEdge", {748, 300}, true, false},
};

struct Case {
  Grip grip;
  bool manager;
};
std::string Name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.grip.name) + (info.param.manager ? "_openbox" : "_bare");
}
void PrintTo(const Case& c, std::ostream* out) { *out << c.grip.name << (c.manager ? " openbox" : " bare"); }

class WindowSizer : public SizedWindow, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    SizedWindow::SetUp();
    if (GetParam().manager && !session.StartWindowManager("openbox"))
      GTEST_SKIP() << "openbox is not installed";
    Open();
  }
  // Takes the grip and drags it by kDrag, the button still held.
  void TakeAndDrag() {
    const Point from = At(GetParam().grip.at);
    session.input().Move(from);
    session.input().Press(Button::Left);
    for (int step = 1; step <= 12; ++step)
      session.input().Move({from.x + kDrag.x * step / 12, from.y + kDrag.y * step / 12});
  }
};

TEST_P(WindowSizer, ShowsTheOutlineAndTakesTheSizeOnRelease) {
  const Grip& grip = GetParam().grip;
  const Image before = Picture();
  const Rect place = window.area;
  const Rect sized{place.x, place.y, grip.width ? grip.at.x + kDrag.x : place.width,
                   grip.height ? grip.at.y + kDrag.y : place.height};

  TakeAndDrag();
  // The outline comes with the first moves; it is read once the program has acted on the last.
  ASSERT_TRUE(session.screen().WaitForWindow("RubberBand")) << "no outline";
  ASSERT_TRUE(session.screen().PingProgram(window)) << "the program does not answer";
  ASSERT_TRUE(session.screen().PingProgram(window)) << "the program does not answer";
  auto band = session.screen().Find("RubberBand");
  const Rect shown = band ? band->area : Rect{};
  session.input().Release(Button::Left);
  EXPECT_EQ(Text(shown), Text(sized)) << "the outline while the grip is held";
  ASSERT_EQ(Text(WindowAt(sized)), Text(sized)) << "not sized\n" << session.Output();
  EXPECT_TRUE(session.screen().WaitForWindowGone("RubberBand")) << "the outline stays";

  const Image after = Picture();
  const std::string faults =
      LayoutFaults(before, after, sized.width - place.width, sized.height - place.height);
  if (!faults.empty()) Keep(after, "sized");
  EXPECT_EQ(faults, "") << "the sized layout (pictures in " << session.Root() << ")";

  // The grip, now where the window's new edge put it, dragged back to where it was taken: the
  // window as it was, pixel for pixel.
  const int dx = sized.width - place.width, dy = sized.height - place.height;
  const Point back = At({grip.at.x + dx, grip.at.y + dy});
  session.input().Drag(back, {back.x - dx, back.y - dy});
  ASSERT_EQ(Text(WindowAt(place)), Text(place)) << "not sized back";
  const Image again = Picture();
  const int differ = DifferingPixels(before, again, 0);
  if (differ) Keep(before, "before"), Keep(again, "sized-back");
  EXPECT_EQ(differ, 0) << "pixels differ after the grip was dragged back";
}

TEST_P(WindowSizer, RefusesWhileTheOptionsCoverTheWindow) {
  const Rect panel{9, 68, 732, 428};  // where the options scene shows
  const Image main = Shot(panel);
  session.input().Click(At(kOptions));
  ASSERT_TRUE(Changes(panel, main, 10000)) << "the options did not open\n" << session.Output();
  Settle();
  const Rect place = window.area;
  TakeAndDrag();
  // The program has acted on the press and every move (two pings answered): an outline it
  // showed for them would be there now.
  ASSERT_TRUE(session.screen().PingProgram(window)) << "the program does not answer";
  ASSERT_TRUE(session.screen().PingProgram(window)) << "the program does not answer";
  const bool outlined = session.screen().Find("RubberBand").has_value();
  session.input().Release(Button::Left);
  EXPECT_FALSE(outlined) << "an outline shows";
  Settle();
  ASSERT_TRUE(session.screen().Find(kMainWindowTitle));
  EXPECT_EQ(Text(session.screen().Find(kMainWindowTitle)->area), Text(place));
}

// The window tells the window manager the sizes it takes, from its minimum to the screen, and a
// size given it from outside (the manager's, or another client's when none runs) is taken as the
// grips give one: laid out within those limits.
class SizeFromOutside : public SizedWindow, public ::testing::WithParamInterface<bool> {
 protected:
  // The main window once it has that size, painted and still; its size then.
  std::string SizedTo(int width, int height) {
    WaitFor([&] {
      auto now = session.screen().Find(kMainWindowTitle);
      if (now) window = *now;
      return now && now->area.width == width && now->area.height == height;
    });
    Settle();
    return std::to_string(window.area.width) + "x" + std::to_string(window.area.height);
  }
  // The places the window was given since the last call that leave the screen's top-left corner
  // (a window standing on the screen, in its frame or not, is never given one); one a line.
  std::string PlacesOffTheScreen() {
    std::string off;
    for (const Rect& r : session.screen().PlacesSeen(window))
      if (r.x < 0 || r.y < 0) off += Text(r) + "\n";
    return off;
  }
  std::string Limits() {
    auto limits = session.screen().SizeLimits(window);
    if (!limits) return "none";
    const auto& [minWidth, minHeight, maxWidth, maxHeight] = *limits;
    return std::to_string(minWidth) + "x" + std::to_string(minHeight) + " to " +
           std::to_string(maxWidth) + "x" + std::to_string(maxHeight);
  }
};

TEST_P(SizeFromOutside, TellsItsLimitsAndTakesASizeWithinThem) {
  if (GetParam() && !session.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
  Open();
  const Rect screen = session.screen().Bounds();
  const std::string range = "750x540 to " + std::to_string(screen.width) + "x" + std::to_string(screen.height);
  EXPECT_EQ(Limits(), range);
  const Image before = Picture();
  session.screen().WatchPlaces(window);

  session.screen().ResizeWindow(window, 860, 600);  // on the screen where it stands, centred
  ASSERT_EQ(SizedTo(860, 600), "860x600") << session.Output();
  EXPECT_EQ(PlacesOffTheScreen(), "") << "the window left the screen while it took the size";
  const Image after = Picture();
  const std::string faults = LayoutFaults(before, after, 110, 60);
  if (!faults.empty()) Keep(after, "sized-from-outside");
  EXPECT_EQ(faults, "") << "the layout at 860x600";
  EXPECT_EQ(Limits(), range) << "after a new size";

  // Below the minimum: the window keeps to it.
  session.screen().ResizeWindow(window, 600, 400);
  EXPECT_EQ(SizedTo(750, 540), "750x540");
  EXPECT_EQ(PlacesOffTheScreen(), "") << "the window left the screen while it kept its minimum";
  const Image again = Picture();
  const int differ = DifferingPixels(before, again, 0);
  if (differ) Keep(before, "before"), Keep(again, "at-the-minimum-again");
  EXPECT_EQ(differ, 0) << "the window at its minimum again";
}

INSTANTIATE_TEST_SUITE_P(Managers, SizeFromOutside, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "openbox" : "bare"); });

INSTANTIATE_TEST_SUITE_P(Grips, WindowSizer,
                         ::testing::Values(Case{kGrips[0], false}, Case{kGrips[1], false},
                                           Case{kGrips[2], false}, Case{kGrips[0], true},
                                           Case{kGrips[1], true}, Case{kGrips[2], true}),
                         Name);

}  // namespace
}  // namespace journey::main_window
