// Maximise and restore with the skin's own button, on the screen sizes users have, with and
// without a window manager: the maximised window is laid out soundly, and the same button
// brings back the window exactly as it was, at its place and pixel for pixel, twice in a row.
// Nothing plays, so nothing on the window moves by itself; the pointer waits off the window
// for every picture, so that no button shows its roll-over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

constexpr Point kMaximize{702, 20};  // B_Maximize, from the right edge of a 750 wide window
// Pictures of the window at its own size that the maximised window must show again, and where.
constexpr Rect kUpArrow{473, 96, 14, 14};        // the listing area's scroll bar, at its top
constexpr Rect kPageUpArrow{207, 108, 14, 14};   // the archive page's scroll bar
constexpr Rect kHeading{227, 72, 20, 22};        // the listing area's heading, its left end
constexpr Rect kNewList{493, 468, 24, 24}, kSaveList{521, 468, 24, 24};
constexpr Rect kTransport{9, 500, 180, 34};      // back, play, stop, forward, loop
constexpr int kSplitBar = 6;
// The title strip's buttons (help, minimise, maximise, close; record, options, CD copy, trash).
constexpr Rect kTitleButtons[] = {{634, 8, 24, 24},  {662, 8, 24, 24},  {690, 8, 24, 24},
                                  {718, 8, 24, 24},  {634, 38, 24, 24}, {662, 38, 24, 24},
                                  {690, 38, 24, 24}, {718, 38, 24, 24}};

// Every x at which `shot` shows `part` exactly with its top at row y.
std::vector<int> Columns(const Image& shot, const Image& part, int y) {
  std::vector<int> found;
  for (int x = 0; x + part.width <= shot.width; ++x)
    if (DifferingPixels(shot.Crop({x, y, part.width, part.height}), part, 0) == 0)
      found.push_back(x);
  return found;
}
// The first few places found, for a message.
std::string List(const std::vector<int>& xs) {
  std::string text;
  for (size_t i = 0; i < xs.size() && i < 6; ++i) text += (i ? ", " : "") + std::to_string(xs[i]);
  return "{" + text + (xs.size() > 6 ? ", ... " + std::to_string(xs.size()) + " in all" : "") + "}";
}

struct ScreenCase {
  int width, height;
  bool manager;
};

std::string Name(const ScreenCase& screen) {
  return std::to_string(screen.width) + "x" + std::to_string(screen.height) +
         (screen.manager ? "_openbox" : "_bare");
}
std::string Name(const ::testing::TestParamInfo<ScreenCase>& info) { return Name(info.param); }
void PrintTo(const ScreenCase& screen, std::ostream* out) { *out << Name(screen); }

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
  // The maximised window against the window at its own size: the title strip's buttons keep
  // their distance from the right edge and the transport bar its distance from the bottom; the
  // three columns follow one another (page scroll bar, split bar, listing area's heading; the
  // listing area's scroll bar, split bar, playlist with its button row together) and the
  // playlist's scroll bar ends the window as before. Gives one line per fault.
  std::string Unsound(const Image& before, const Image& now, int dx, int dy) {
    std::string faults;
    auto expect = [&](const Rect& part, Point at, const std::string& what) {
      if (DifferingPixels(now.Crop({at.x, at.y, part.width, part.height}), before.Crop(part), 0) != 0)
        faults += what + " is not at " + std::to_string(at.x) + "," + std::to_string(at.y) + "\n";
    };
    for (const Rect& button : kTitleButtons)
      expect(button, {button.x + dx, button.y}, "the title button " + std::to_string(750 - button.x) +
                                                    " from the right edge");
    expect(kTransport, {kTransport.x, kTransport.y + dy}, "the transport bar");
    const auto arrows = Columns(now, before.Crop(kUpArrow), kUpArrow.y);
    const auto pageArrows = Columns(now, before.Crop(kPageUpArrow), kPageUpArrow.y);
    const auto headings = Columns(now, before.Crop(kHeading), kHeading.y);
    if (arrows.size() != 2 || pageArrows.size() != 1 || headings.size() != 1)
      return faults + "scroll bars at " + List(arrows) + " and " + List(pageArrows) +
             ", headings at " + List(headings) + "\n";
    if (headings[0] != pageArrows[0] + kPageUpArrow.width + kSplitBar)
      faults += "the listing area does not follow the left column and its split bar\n";
    if (arrows[1] != 727 + dx) faults += "the playlist's scroll bar does not end the window\n";
    const int playlist = arrows[0] + kUpArrow.width + kSplitBar;
    expect(kNewList, {playlist, kNewList.y + dy}, "the new-playlist button");
    expect(kSaveList, {playlist + kSaveList.x - kNewList.x, kSaveList.y + dy}, "the save button");
    return faults;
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
    const std::string faults =
        Unsound(before, maximised, screen.width - place.width, screen.height - place.height);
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
