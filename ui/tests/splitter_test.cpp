/*
 * Drags and shifts a splitter bar between two areas, and checks its limits, its drawing and the
 * new sizes of the controls beside it. Make loads L, R and F around the bar and empties the log;
 * Send hands mouse records straight to the splitter. The tests then read X and Width from the
 * controls, pixels from the window's surface and resize entries from the shared ProbeLog. A drag
 * has to begin with a press on the bar; moves show a ghost, and the areas change at the release.
 * The Move setting shifts the bar without a drag.
 */
#include "ui/splitter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/tests/control_fixture.h"
#include "ui/tests/test_images.h"

namespace ui {
namespace {

using test::Bgr;
using test::ProbeLog;

// The green of 200 gives the ghost checks their number: at alpha 100 over black it becomes 200 *
// 100 >> 8 = 78.
constexpr Bgr kBar{10, 200, 30};

class SplitterControl : public test::ControlTest {
 protected:
  SplitterControl() {
    Splitter::Register(registry);
    for (const char* type : {"Window", "Probe"}) registry.Register(type, &test::CreateProbe);
    test::WriteBytes(picture, test::BmpBytes(6, 100, [](int, int) { return kBar; }));
  }
  // In window W (600 wide): the stretchable L from 20 to the bar, the bar (6 x 100 at Y 50),
  // then the stretchable R and the fixed F that ends at 400. Limits 100 ... 400, areas 20 ... 400
  // unless the lines say otherwise.
  Splitter& Make(int barX, const std::string& lines = ".MinValue = 100\n.MaxValue = 400\n"
                                                       ".ScaleMinValue = 20\n.ScaleMaxValue = 400\n") {
    // With the bar at 200, L is 180 wide from 20, R is 174 wide from 206 and F is 20 wide from
    // 380, so they meet the bar and each other without gaps. A new scene on each call keeps the
    // cases of a table apart.
    Fresh();
    WithRouting();
    auto box = [](const char* name, int x, int w, const char* scale) {
      return "(" + std::string(name) + "\n.Window = W\n.X = " + std::to_string(x) + "\n.Y = 50\n"
             ".Width = " + std::to_string(w) + "\n.Height = 100\n" + scale + ")\n";
    };
    Load("(Window (W\n.Width = 600\n.Height = 300\n))\n(Bitmap (BM_Split\n.File = " + picture +
         "\n))\n(Probe\n" + box("L", 20, barX - 20, ".Scale = x\n") +
         box("R", barX + 6, 374 - barX, ".Scale = x\n") + box("F", 380, 20, "") +
         ")\n(Splitter (SPV_MID\n.Window = W\n.Background = BM_Split\n.X = " + std::to_string(barX) +
         "\n.Y = 50\n" + lines + "))\n");
    for (const char* name : {"L", "R", "F"}) Live("Probe", name);
    Splitter& splitter = static_cast<Splitter&>(Live("Splitter", "SPV_MID"));
    ProbeLog().clear();
    return splitter;
  }
  template <class Record>
  void Send(Splitter& splitter, int x, int y, int button = 1) {
    Record record;
    record.x = x;
    record.y = y;
    record.button = button;
    splitter.HandleEvent(record);
  }
  std::string Geometry(const std::string& name) {
    return Get("Probe", name, "X") + "," + Get("Probe", name, "Width");
  }
  std::string Areas() { return Geometry("L") + " " + Geometry("R") + " " + Geometry("F"); }
  bool Relaid() {
    return std::any_of(ProbeLog().begin(), ProbeLog().end(),
                       [](const std::string& line) { return line.find(" resize ") != std::string::npos; });
  }
  Bgr Screen(int x, int y) {
    return test::PixelAt(routing.Surface(Live("Window", "W"))->BackBuffer(), x, y);
  }
  // Declared before picture, whose initialiser asks it for a path.
  test::TempDir dir;
  std::string picture = dir.File("split.bmp");
};

TEST_F(SplitterControl, TakesItsSizeAndPictureFromTheBackground) {
  Splitter& splitter = Make(200);
  EXPECT_EQ(Get("Splitter", "SPV_MID", "Width"), "6");
  EXPECT_EQ(Get("Splitter", "SPV_MID", "Height"), "100");
  ASSERT_EQ(splitter.bar.Width(), 6);
  EXPECT_EQ(test::PixelAt(splitter.bar, 5, 99), kBar);
  engines->Set("Splitter", "SPV_MID", "Visible", "true");
  EXPECT_EQ(Screen(200, 50), kBar);
  EXPECT_EQ(Screen(205, 149), kBar);
  EXPECT_EQ(Screen(206, 50), Bgr{});
}

TEST_F(SplitterControl, OnlyVisibleTrueDrawsTheBar) {
  for (const char* value : {"screenupdate", "false", "enable"}) {
    Make(200);
    engines->Set("Splitter", "SPV_MID", "Visible", value);
    EXPECT_EQ(Screen(200, 50), Bgr{}) << value;
  }
}

// During the drag X is the pointer's own position, 230. The release takes off the 3 pixels of the
// grab, so 260 gives 257, a shift of 57 from 200.
TEST_F(SplitterControl, ADragShowsAGhostAtThePointerAndTheReleaseRelaysBothAreas) {
  Splitter& splitter = Make(200);
  Send<base::mousedownevent>(splitter, 203, 60);  // grabbed 3 right of its left edge
  ASSERT_TRUE(splitter.dragging);
  Send<base::mousemoveevent>(splitter, 230, 70);
  EXPECT_EQ(Get("Splitter", "SPV_MID", "X"), "230");
  EXPECT_EQ(Screen(230, 50).g, (200 * 100) >> 8);  // the ghost, blended at alpha 100
  // The pending area spans all the places of the ghost: from the minimum 100 to the maximum 400,
  // plus the bar's width of 6, is 306.
  EXPECT_TRUE(routing.presenters["W"].RepaintPending({100, 50, 306, 100}));
  EXPECT_FALSE(Relaid());

  Send<base::mouseupevent>(splitter, 260, 70);
  EXPECT_FALSE(splitter.dragging);
  EXPECT_EQ(Get("Splitter", "SPV_MID", "X"), "257");
  // Left grows by 57; R shrinks by 57 and moves right by 57; F keeps the right edge.
  EXPECT_EQ(Areas(), "20,237 263,117 380,20");
  EXPECT_EQ(Get("Splitter", "SPV_MID", "Visible"), "true");
  EXPECT_EQ(Screen(230, 50), Bgr{});  // the ghost is gone
  EXPECT_EQ(Screen(257, 50), kBar);
  EXPECT_EQ(splitter.scaleMode, 1);
}

// The pointer is clamped first and the grab distance of 3 taken off afterwards, so the bar's left
// edge ends at 400 - 3 = 397 or 100 - 3 = 97.
TEST_F(SplitterControl, TheReleaseIsClampedIntoTheLimits) {
  const struct {
    int release;
    const char* x;
  } cases[] = {{450, "397"}, {40, "97"}, {203, "200"}};
  for (const auto& c : cases) {
    Splitter& splitter = Make(200);
    Send<base::mousedownevent>(splitter, 203, 60);
    Send<base::mouseupevent>(splitter, c.release, 60);
    EXPECT_EQ(Get("Splitter", "SPV_MID", "X"), c.x) << c.release;
  }
}

// What counts is the shift between press and release, not the moves between: X was 250 on the way,
// yet the net shift is 0.
TEST_F(SplitterControl, AReleaseWhereThePressWasRelaysNothing) {
  Splitter& splitter = Make(200);
  Send<base::mousedownevent>(splitter, 203, 60);
  Send<base::mousemoveevent>(splitter, 250, 60);
  Send<base::mouseupevent>(splitter, 203, 60);
  EXPECT_EQ(Get("Splitter", "SPV_MID", "X"), "200");
  EXPECT_FALSE(Relaid());
  EXPECT_EQ(Areas(), "20,180 206,174 380,20");
}

TEST_F(SplitterControl, ADragStepOutsideTheLimitsIsIgnored) {
  Splitter& splitter = Make(200);
  Send<base::mousedownevent>(splitter, 203, 60);
  Send<base::mousemoveevent>(splitter, 150, 60);
  Send<base::mousemoveevent>(splitter, 90, 60);   // below the minimum 100
  Send<base::mousemoveevent>(splitter, 401, 60);  // above the maximum 400
  EXPECT_EQ(Get("Splitter", "SPV_MID", "X"), "150");
  EXPECT_EQ(Screen(150, 50).g, (200 * 100) >> 8);
  EXPECT_TRUE(splitter.dragging);
}

// A move with button 0 ends the drag without a relay and puts X back to the 200 it had at the
// press. The release that follows finds no drag and changes nothing.
TEST_F(SplitterControl, AMoveWithoutAButtonAbandonsTheDragWhereItBegan) {
  Splitter& splitter = Make(200);
  Send<base::mousedownevent>(splitter, 203, 60);
  Send<base::mousemoveevent>(splitter, 240, 60);
  Send<base::mousemoveevent>(splitter, 245, 60, 0);
  EXPECT_FALSE(splitter.dragging);
  EXPECT_EQ(Screen(240, 50), Bgr{});  // the ghost is gone
  EXPECT_EQ(Get("Splitter", "SPV_MID", "X"), "200");
  EXPECT_FALSE(Relaid());
  Send<base::mouseupevent>(splitter, 300, 60);  // no drag left to end
  EXPECT_EQ(Areas(), "20,180 206,174 380,20");
}

// The bar covers x 200 to 205 and y 50 to 149, so 206 and 150 are the first positions outside it.
TEST_F(SplitterControl, APressOutsideTheBarDoesNothing) {
  Splitter& splitter = Make(200);
  Send<base::mousedownevent>(splitter, 206, 60);
  Send<base::mousedownevent>(splitter, 203, 150);
  EXPECT_FALSE(splitter.dragging);
  Send<base::mouseupevent>(splitter, 300, 60);
  EXPECT_EQ(Get("Splitter", "SPV_MID", "X"), "200");
}

// Move takes a distance from the bar's present X, and text that is no number counts as 0. Here the
// bar's left edge itself is clamped, and the areas follow the clamped shift: 150 - 40 = 110
// becomes 120, so L shrinks from 130 to 100 and R goes from 156,224 to 126,254.
TEST_F(SplitterControl, MoveShiftsTheBarWithinTheLimitsAndRelaysTheAreas) {
  const struct {
    int barX;
    const char* value;
    const char* x;
    const char* areas;
  } cases[] = {
      {150, "-40", "120", "20,100 126,254 380,20"},  // clamped at the minimum: relaid by -30
      {200, "30", "230", "20,210 236,144 380,20"},
      {200, "500", "400", "20,380 406,174 380,20"},  // R cannot give 200: keeps its width
      {200, "0", "200", "20,180 206,174 380,20"},
      {200, "left", "200", "20,180 206,174 380,20"},
  };
  for (const auto& c : cases) {
    Make(c.barX, ".MinValue = 120\n.MaxValue = 400\n.ScaleMinValue = 20\n.ScaleMaxValue = 400\n");
    engines->Set("Splitter", "SPV_MID", "Move", c.value);
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Get("Splitter", "SPV_MID", "X"), c.x);
    EXPECT_EQ(Areas(), c.areas);
    EXPECT_EQ(Relaid(), std::string(c.x) != std::to_string(c.barX));
    // The bar is drawn even when it did not move, although Make leaves it undrawn.
    EXPECT_EQ(Screen(std::stoi(c.x), 50), kBar);
  }
}

// A given number wins over a named control: with .MinValue = 50 and .MinLike = Probe.F the minimum
// is 50 + 4 = 54. The border narrows the bar's limits but not the scale limits, so 7 and 450 stay
// as given. The limits are checked after a Move, and a distance of 500 is enough to show where the
// bar stops.
TEST_F(SplitterControl, LimitsComeFromNumbersOrNamedControlsLessTheBorder) {
  const struct {
    const char* lines;
    const char* move;
    int minimum, maximum, scaleMinimum, scaleMaximum;
    const char* x;
  } cases[] = {
      // L's left edge (20) + 10 and F's right edge (400) - 10.
      {".Border = 10\n.MinLike = Probe.L\n.MaxLike = Probe.F\n.ScaleMinLike = Probe.L\n"
       ".ScaleMaxLike = Probe.F\n", "-500", 30, 390, 20, 400, "30"},
      {".Border = 4\n.MinValue = 50\n.MaxValue = 300\n.MinLike = Probe.F\n.ScaleMinValue = 7\n"
       ".ScaleMaxValue = 450\n", "500", 54, 296, 7, 450, "296"},
      // Limits the data leaves out, or names without a type, are the window's edges.
      {".MinLike = nodot\n", "5", 0, 600, 0, 600, "205"},
  };
  for (const auto& c : cases) {
    Splitter& splitter = Make(200, c.lines);
    engines->Set("Splitter", "SPV_MID", "Move", c.move);
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(splitter.minimum, c.minimum);
    EXPECT_EQ(splitter.maximum, c.maximum);
    EXPECT_EQ(splitter.scaleMinimum, c.scaleMinimum);
    EXPECT_EQ(splitter.scaleMaximum, c.scaleMaximum);
    EXPECT_EQ(Get("Splitter", "SPV_MID", "X"), c.x);
  }
}

// Kind 1 rebuilds the bar and draws it, kind 0 rebuilds it without drawing, and kind 3 leaves it
// 100 high. The pixel at y 180 lies below the old bar, which ends at 149, and inside the taller
// one, which ends at 189.
TEST_F(SplitterControl, AResizeRebuildsTheBarAndDrawsOnlyWhenAskedTo) {
  const struct {
    int kind;
    bool drawn;
  } cases[] = {{1, true}, {0, false}, {3, false}};
  for (const auto& c : cases) {
    Splitter& splitter = Make(200);
    splitter.SetInt("Height", 140);
    base::resizeevent record;
    record.kind = c.kind;
    splitter.HandleEvent(record);
    EXPECT_EQ(splitter.bar.Height(), c.kind == 3 ? 100 : 140) << c.kind;
    EXPECT_EQ(Screen(200, 180) == kBar, c.drawn) << c.kind;
  }
}

// A tall bar repeats its background but shows the grip once, in its middle, at every size.
TEST_F(SplitterControl, TheGripShowsOnceInTheMiddleOfTheBar) {
  constexpr Bgr kGrip{250, 250, 250};
  const std::string gripFile = dir.File("grip.bmp");
  test::WriteBytes(gripFile, test::BmpBytes(6, 4, [](int, int) { return kGrip; }));
  // A background with a dot in each tile: tiled, it repeats; the grip must not.
  test::WriteBytes(picture, test::BmpBytes(6, 100, [](int, int y) {
    return y == 50 ? Bgr{1, 2, 3} : kBar;
  }));
  const struct {
    int height;
  } cases[] = {{100}, {140}, {430}};
  for (const auto& c : cases) {
    Splitter& splitter =
        Make(200, ".MinValue = 100\n.MaxValue = 400\n.Grip = BM_Grip\n");
    Load("(Bitmap (BM_Grip\n.File = " + gripFile + "\n))\n");
    engines->Set("Splitter", "SPV_MID", "Engine", "new");  // takes the grip named now
    splitter.SetInt("Height", c.height);
    base::resizeevent record;
    record.kind = 1;
    splitter.HandleEvent(record);
    std::vector<int> gripRows;
    for (int y = 0; y < splitter.bar.Height(); ++y)
      if (test::PixelAt(splitter.bar, 3, y) == kGrip) gripRows.push_back(y);
    // For a height of 100 the grip begins at (100 - 4) / 2 = 48 and covers rows 48 to 51; for 140
    // it begins at 68 and for 430 at 213. Row 50 is therefore under the grip at height 100 and
    // shows the background's dot at the other two.
    const int top = (c.height - 4) / 2;
    EXPECT_EQ(gripRows, (std::vector<int>{top, top + 1, top + 2, top + 3})) << c.height;
    EXPECT_EQ(test::PixelAt(splitter.bar, 3, 50), (top <= 50 && 50 < top + 4 ? kGrip : Bgr{1, 2, 3}))
        << c.height;  // the background still tiles around it
  }
}

}  // namespace
}  // namespace ui
