// The main window moved from outside the program (by the window manager, or by another client
// when none runs): the context menu opens under the pointer, quick tips still show beside it, and
// a drag of the skin's title strip goes on from where the window is.
#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

constexpr Point kStrip{400, 30};  // the title strip (WM_001)
constexpr Point kShift{130, 100};

struct Way {
  const char* name;
  bool manager;  // openbox runs
  bool altDrag;  // the user drags with Alt held (the manager's own move), else a move is asked
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

class WindowMoves : public MainWindow, public ::testing::WithParamInterface<Way> {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    if (GetParam().manager && !session.StartWindowManager("openbox"))
      GTEST_SKIP() << "openbox is not installed";
  }
  // Waits until the main window stands at `place` (within a pixel) and takes its new place.
  bool StandsAt(Point place) {
    const bool there = WaitFor([&] {
      auto now = session.screen().Find(kMainWindowTitle);
      return now && std::abs(now->area.x - place.x) <= 1 && std::abs(now->area.y - place.y) <= 1;
    });
    if (auto now = session.screen().Find(kMainWindowTitle)) window = *now;
    return there;
  }
};

TEST_P(WindowMoves, MenusTipsAndTheStripFollowTheWindow) {
  Song("one.wav", {440, 2});
  Song("two.wav", {550, 2});
  Open();
  const Point was{window.area.x, window.area.y};
  const Point moved{was.x + kShift.x, was.y + kShift.y};
  if (GetParam().altDrag) {
    const Point grip = At({kLister.x + 100, kLister.y + 250});
    session.input().Drag(grip, {grip.x + kShift.x, grip.y + kShift.y}, kAlt);
  } else {
    session.screen().MoveWindow(window, moved);
  }
  ASSERT_TRUE(StandsAt(moved)) << "the window stands at " << window.area.x << ", "
                               << window.area.y;
  Settle();

  // The menu of a row opens at the pointer, its first row under it.
  const Point row = At(ListerRow(0));
  session.input().RightClick(row);
  auto menu = session.screen().WaitForWindow("PopUp");
  ASSERT_TRUE(menu) << session.Output();
  EXPECT_TRUE(menu->area.Contains(row)) << "menu at " << menu->area.x << ", " << menu->area.y
                                        << "; pointer at " << row.x << ", " << row.y;
  session.input().Key("Escape");
  ASSERT_TRUE(session.screen().WaitForWindowGone("PopUp")) << "Escape left the menu open";

  // A tip shows beside the resting pointer.
  const Point play = At({kPlay.x + 2, kPlay.y + 2});
  session.input().Move(play);
  auto tip = session.screen().WaitForWindow("QuickTip");
  ASSERT_TRUE(tip) << "no tip after the move";
  EXPECT_LT(std::abs(tip->area.x - play.x) + std::abs(tip->area.y - play.y), 150)
      << "tip at " << tip->area.x << ", " << tip->area.y << "; pointer at " << play.x << ", "
      << play.y;

  // The skin's own strip moves the window on from where it stands.
  session.input().Drag(At(kStrip), At({kStrip.x - 40, kStrip.y - 30}));
  EXPECT_TRUE(StandsAt({moved.x - 40, moved.y - 30}))
      << "after the strip's drag the window stands at " << window.area.x << ", "
      << window.area.y;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WindowMoves,
    ::testing::Values(Way{"MovedByAnotherClient", false, false},
                      Way{"MoveAskedOfTheManager", true, false},
                      Way{"AltDragUnderTheManager", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey::main_window
