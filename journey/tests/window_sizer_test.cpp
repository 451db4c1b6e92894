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
  auto band = session.screen().WaitForWindow("RubberBand", Seconds(10));
  const Rect shown = band ? band->area : Rect{};
  session.input().Release(Button::Left);
  EXPECT_EQ(Text(shown), Text(sized)) << "the outline while the grip is held";
  ASSERT_EQ(Text(WindowAt(sized)), Text(sized)) << "not sized\n" << session.Output();
  EXPECT_TRUE(session.screen().WaitForWindowGone("RubberBand")) << "the outline stays";

  const Image after = Picture();
  const std::string faults =
      LayoutFaults(before, after, sized.width - place.width, sized.height - place.height);
  if (!faults.empty()) Keep(after, "sized");
  EXPECT_EQ(faults, "") << "the sized layout (JOURNEY_KEEP=1 keeps pictures in " << session.Root() << ")";
}

TEST_P(WindowSizer, RefusesWhileTheOptionsCoverTheWindow) {
  const Rect panel{9, 68, 732, 428};  // where the options scene shows
  const Image main = Shot(panel);
  session.input().Click(At(kOptions));
  ASSERT_TRUE(Changes(panel, main, 10000)) << "the options did not open\n" << session.Output();
  Settle();
  const Rect place = window.area;
  TakeAndDrag();
  const bool outlined = session.screen().WaitForWindow("RubberBand", Seconds(1)).has_value();
  session.input().Release(Button::Left);
  EXPECT_FALSE(outlined) << "an outline shows";
  Settle();
  ASSERT_TRUE(session.screen().Find(kMainWindowTitle));
  EXPECT_EQ(Text(session.screen().Find(kMainWindowTitle)->area), Text(place));
}

INSTANTIATE_TEST_SUITE_P(Grips, WindowSizer,
                         ::testing::Values(Case{kGrips[0], false}, Case{kGrips[1], false},
                                           Case{kGrips[2], false}, Case{kGrips[0], true},
                                           Case{kGrips[1], true}, Case{kGrips[2], true}),
                         Name);

}  // namespace
}  // namespace journey::main_window
