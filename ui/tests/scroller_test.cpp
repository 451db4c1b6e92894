/*
 * Turns a target's start, end and total into a scroll bar, and clicks and drags back into a new
 * start, and checks both ways. Make loads a scene and attaches the scroller to a probe list;
 * Window then writes the list's numbers into the main database, and Draw or Visible has the
 * scroller read them. A move sets the list's start and then its Visible, which ListVisible logs,
 * uses to renew the end, and hands on to the attached scroller. The log is shared, so Make empties
 * it last.
 */
#include "ui/scroller.h"

#include <gtest/gtest.h>

#include "ui/tests/control_fixture.h"
#include "ui/tests/test_images.h"

namespace ui {
namespace {

using test::Bgr;
using test::ProbeLog;

// The list's side of scrolling: it logs the setting, keeps a window of 10 rows from its start,
// and passes Visible on to its attached controls, as a list does.
bool ListVisible(engine::Control& list, const std::string& attribute, const std::string& value) {
  test::LogSetting(list, attribute, value);
  for (const char* axis : {"X", "Y"}) {
    // The end is renewed before Visible is passed on, so an attached scroller redraws with a
    // window that fits: a start of 40 gives an end of 50. An axis without a start is left alone.
    std::string start = list.Get(std::string(axis) + "start");
    if (!start.empty()) list.Set(std::string(axis) + "end", std::to_string(std::stoi(start) + 10));
  }
  for (auto member = list.attachGroup.Begin(); member != list.attachGroup.End(); ++member)
    (*member)->HandleAttribute("Visible", value);
  return true;
}

std::unique_ptr<engine::Control> CreateList() {
  auto list = test::CreateProbe();
  list->attributeHandlers["Visible"] = &ListVisible;
  return list;
}

// Horizontal scroller 200 x 10 at 20,30 of window W: arrows 15 wide, caps 4 + 4, bound to the
// list LV_Files (a probe).
class ScrollerControl : public test::ControlTest {
 protected:
  ScrollerControl() {
    Scroller::Register(registry);
    registry.Register("Window", &test::CreateProbe);
    registry.Register("ListView", &CreateList);
    registry.Register("Bitmap", &test::CreateProbe);
  }
  std::string Picture(const char* name, int w, int h, Bgr colour) {
    std::string path = dir.File(std::string(name) + ".bmp");
    test::WriteBytes(path, test::BmpBytes(w, h, [colour](int, int) { return colour; }));
    return "(Bitmap (" + std::string(name) + "\n.File = " + path + "\n))\n";
  }
  // Loads a new scene on each call, so the cases of a table do not inherit one another's numbers.
  // A vertical scroller has its sides and pictures swapped and no Orientation line, as vertical is
  // the default.
  Scroller& Make(const std::string& lines, bool vertical = false) {
    Fresh();
    WithRouting();
    int w = vertical ? 10 : 200, h = vertical ? 200 : 10;
    Load("(Window (W\n.Width = 300\n.Height = 300\n))\n(ListView (LV_Files\n.Window = W\n))\n" + Picture("BM_Back", 1, 1, kBack) +
         Picture("BM_Up", vertical ? 10 : 15, vertical ? 15 : 10, kUp) +
         Picture("BM_Down", vertical ? 10 : 15, vertical ? 15 : 10, kDown) +
         Picture("BM_Top", vertical ? 10 : 4, vertical ? 4 : 10, kCap) +
         Picture("BM_Bottom", vertical ? 10 : 4, vertical ? 4 : 10, kCap) +
         Picture("BM_Bar", vertical ? 10 : 1, vertical ? 1 : 10, kBar) +
         "(Scroller (SBH_Files\n.Window = W\n.X = 20\n.Y = 30\n.Width = " + std::to_string(w) +
         "\n.Height = " + std::to_string(h) +
         "\n.Background = BM_Back\n.Up = BM_Up\n.Down = BM_Down\n.BarTop = BM_Top\n"
         ".BarBottom = BM_Bottom\n.Bar = BM_Bar\n" +
         (vertical ? "" : ".Orientation = horizontal\n") + lines + "))\n");
    auto& scroller = static_cast<Scroller&>(Live("Scroller", "SBH_Files"));
    // The list has to be live before szenefinished is set, since the scroller then looks for its
    // target and joins its attachGroup. Emptying the log afterwards leaves a test just its own
    // settings.
    Live("ListView", "LV_Files");
    engines->Set("Scroller", "SBH_Files", "Visible", "szenefinished");
    ProbeLog().clear();
    return scroller;
  }
  // Writes the window by full attribute name, not through the list's Visible, so the end given
  // here stands and nothing is logged. The axis follows the orientation the scroller was loaded
  // with.
  void Window(Scroller& scroller, int start, int end, int total) {
    const char* axis = scroller.horizontal ? "X" : "Y";
    for (auto [attr, value] : {std::pair{"start", start}, {"end", end}, {"total", total}})
      engines->MainDatabase().SetAbsolute(std::string("ListView.LV_Files.") + axis + attr,
                                  std::to_string(value));
  }
  // Positions are in the window, so callers add the scroller's 20,30. The record must come back
  // unconsumed even when the scroller acted on it.
  template <class Record>
  void Mouse(Scroller& scroller, int x, int y) {
    Record record;
    record.x = x, record.y = y;
    scroller.HandleEvent(record);
    EXPECT_FALSE(record.consumed);
  }
  Bgr Screen(int x, int y) { return test::PixelAt(routing.surfaces["W"]->BackBuffer(), x, y); }

  // The background is 1,1,1 and not black, so that it can be told from a pixel that was not drawn.
  static constexpr Bgr kBack{1, 1, 1}, kUp{200, 0, 0}, kDown{0, 200, 0}, kCap{0, 0, 200},
      kBar{90, 90, 90};
  test::TempDir dir;
};

// The bar runs from 15 + 170 * start / total to 15 + 170 * end / total: 90 to 100 of 100 gives 168
// to 185. Its length leaves out the two caps, 17 - 8 = 9. A start of 99 would give 183, so the bar
// is pulled back to 185 - 8 = 177 with no length left.
TEST_F(ScrollerControl, TheBarFollowsTheTargetsWindow) {
  const struct {
    int start, end, total;
    int position, barEnd, length;
  } cases[] = {
      {0, 10, 100, 15, 32, 9},
      {90, 100, 100, 168, 185, 9},
      {99, 100, 100, 177, 185, 0},  // 183 + caps would pass the track: pulled back
      {0, 0, 0, 15, 185, 162},      // a total of 0: the whole track
  };
  for (const auto& c : cases) {
    Scroller& scroller = Make(".Control = ListView.LV_Files\n");
    Window(scroller, c.start, c.end, c.total);
    scroller.Draw();
    EXPECT_EQ(scroller.trackStart, 15);
    EXPECT_EQ(scroller.trackLength, 170);
    EXPECT_EQ(scroller.barPosition, c.position) << c.start << "," << c.end << "," << c.total;
    EXPECT_EQ(scroller.barEnd, c.barEnd) << c.start;
    EXPECT_EQ(scroller.barLength, c.length) << c.start;
  }
}

TEST_F(ScrollerControl, DrawsArrowsCapsAndBarAtTheirPlaces) {
  Scroller& scroller = Make(".Control = ListView.LV_Files\n");
  Window(scroller, 0, 10, 100);
  engines->Set("Scroller", "SBH_Files", "Visible", "true");
  EXPECT_EQ(Screen(20, 30), kUp);
  EXPECT_EQ(Screen(20 + 14, 39), kUp);
  EXPECT_EQ(Screen(20 + 15, 30), kCap);       // bar top at 15
  EXPECT_EQ(Screen(20 + 19, 30), kBar);       // middle 19..27
  EXPECT_EQ(Screen(20 + 27, 35), kBar);
  EXPECT_EQ(Screen(20 + 28, 30), kCap);       // bar bottom 28..31
  EXPECT_EQ(Screen(20 + 32, 30), kBack);
  EXPECT_EQ(Screen(20 + 185, 30), kDown);
  EXPECT_EQ(Screen(19, 30), (Bgr{}));          // nothing outside the scroller
  EXPECT_EQ(routing.invalidated.back(), "W 20,30,200,10");
}

// A step is one row and a page is end - start. The result is held between 0 and the total less the
// window: paging back from 5 by 10 gives 0, and a step on from 90 of 100 stays at 90.
TEST_F(ScrollerControl, MovesSetTheTargetsStartAndRedrawIt) {
  const struct {
    void (Scroller::*move)();
    int start, end, total;
    const char* expected;
  } cases[] = {
      {&Scroller::StepBack, 5, 15, 100, "4"},
      {&Scroller::StepBack, 0, 10, 100, "0"},
      {&Scroller::StepForward, 5, 15, 100, "6"},
      {&Scroller::StepForward, 90, 100, 100, "90"},  // at the end: set again all the same
      {&Scroller::PageBack, 5, 15, 100, "0"},
      {&Scroller::PageBack, 50, 60, 100, "40"},
      {&Scroller::PageForward, 80, 90, 100, "90"},
      {&Scroller::PageForward, 10, 20, 100, "20"},
  };
  for (const auto& c : cases) {
    Scroller& scroller = Make(".Control = ListView.LV_Files\n");
    Window(scroller, c.start, c.end, c.total);
    scroller.Draw();
    (scroller.*c.move)();
    EXPECT_EQ(Get("ListView", "LV_Files", "Xstart"), c.expected) << c.start << "," << c.end;
    // A single entry means one redraw for each move, also where the start was already at its limit
    // and did not change.
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"LV_Files.Visible=screenupdate"}));
  }
}

// Offsets 3 and 190 lie on the arrows, the second of which begins at 185. Offset 40 is track
// before the bar and pages back by the 10 rows shown; 150 is track behind it and pages on.
TEST_F(ScrollerControl, ClicksStepPageOrGrabTheBar) {
  const struct {
    int x;
    const char* expected;
  } cases[] = {{20 + 3, "49"},    {20 + 190, "51"}, {20 + 40, "40"},
               {20 + 150, "60"},  {19, "50"}};  // left of the scroller: nothing
  for (const auto& c : cases) {
    Scroller& scroller = Make(".Control = ListView.LV_Files\n");
    Window(scroller, 50, 60, 100);
    scroller.Draw();  // bar at 100..117
    Mouse<base::mousedownevent>(scroller, c.x, 35);
    EXPECT_EQ(Get("ListView", "LV_Files", "Xstart"), c.expected) << c.x;
    EXPECT_FALSE(scroller.dragging);
  }
}

// The distance is scaled over the track less the caps, 170 - 8 = 162, so 17 pixels give 100 * 17 /
// 162 = 10 rows, rounded down. Just x counts here, whatever y does. The far moves stop at 100 - 10
// = 90 and at 0.
TEST_F(ScrollerControl, DraggingTheBarScrollsByThePointersDistance) {
  Scroller& scroller = Make(".Control = ListView.LV_Files\n");
  Window(scroller, 0, 10, 100);
  scroller.Draw();
  Mouse<base::mousedownevent>(scroller, 20 + 20, 35);  // on the bar (15..31)
  ASSERT_TRUE(scroller.dragging);
  EXPECT_TRUE(ProbeLog().empty());
  Mouse<base::mousemoveevent>(scroller, 20 + 37, 80);  // +17: movable 162, 100 x 17 / 162
  EXPECT_EQ(Get("ListView", "LV_Files", "Xstart"), "10");
  ProbeLog().clear();
  Mouse<base::mousemoveevent>(scroller, 20 + 37, 0);  // same start: nothing at all
  EXPECT_TRUE(ProbeLog().empty());
  Mouse<base::mousemoveevent>(scroller, 20 + 500, 0);  // never past the total
  EXPECT_EQ(Get("ListView", "LV_Files", "Xstart"), "90");
  Mouse<base::mousemoveevent>(scroller, -400, 0);
  EXPECT_EQ(Get("ListView", "LV_Files", "Xstart"), "0");
  Mouse<base::mouseupevent>(scroller, 0, 0);
  EXPECT_FALSE(scroller.dragging);
  ProbeLog().clear();
  Mouse<base::mousemoveevent>(scroller, 20 + 100, 0);
  EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(ScrollerControl, VerticalScrollerUsesTheYAttributesAndHeights) {
  Scroller& scroller = Make(".Control = ListView.LV_Files\n", true);
  Window(scroller, 0, 10, 100);
  engines->Set("Scroller", "SBH_Files", "Visible", "true");
  EXPECT_EQ(scroller.barPosition, 15);
  EXPECT_EQ(scroller.barLength, 9);
  EXPECT_EQ(Screen(20, 30 + 15), kCap);
  EXPECT_EQ(Screen(25, 30 + 20), kBar);
  EXPECT_EQ(Screen(20, 30 + 190), kDown);
  Mouse<base::mousedownevent>(scroller, 25, 30 + 190);
  EXPECT_EQ(Get("ListView", "LV_Files", "Ystart"), "1");
  EXPECT_EQ(Get("ListView", "LV_Files", "Xstart"), "");
}

TEST_F(ScrollerControl, AttachesToItsTargetWhenTheSceneHasFinished) {
  Make(".Control = ListView.LV_Files\n");
  engine::Control* list = engines->Find("LV_Files");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->attachGroup.End() - list->attachGroup.Begin(), 1);
  EXPECT_EQ((*list->attachGroup.Begin())->name, "SBH_Files");
}

// A target is written as type, dot and name. Without one there is nothing to set, so a press on
// the forward arrow leaves the list's start empty and the log bare.
TEST_F(ScrollerControl, WithoutTargetTheBarFillsTheTrackAndMovesSetNothing) {
  Scroller& scroller = Make(".Control = LV_Files\n");  // no dot: no target
  scroller.Draw();
  EXPECT_EQ(scroller.barPosition, 15);
  EXPECT_EQ(scroller.barLength, 0);
  Mouse<base::mousedownevent>(scroller, 20 + 190, 35);
  EXPECT_EQ(Get("ListView", "LV_Files", "Xstart"), "");
  EXPECT_TRUE(ProbeLog().empty());
}

// Draw reads the start anew, and as the text cannot be read as a number, the 20 from the first
// Draw stays.
TEST_F(ScrollerControl, ATargetValueThatIsNoNumberKeepsTheLastOne) {
  Scroller& scroller = Make(".Control = ListView.LV_Files\n");
  Window(scroller, 20, 30, 100);
  scroller.Draw();
  engines->MainDatabase().SetAbsolute("ListView.LV_Files.Xstart", "soon");
  scroller.Draw();
  EXPECT_EQ(scroller.start, 20);
}

// The arrow's bitmap is not in the scene and the other pictures are not named, so they take no
// room: the track is the whole 100 and an end of 50 lies at 50. The scene has no list either; the
// numbers in the database are enough for Draw.
TEST_F(ScrollerControl, MissingPicturesCountAsSizeZero) {
  Fresh();
  WithRouting();
  Load("(Window (W\n.Width = 200\n.Height = 100\n))\n(Scroller (SBH_Files\n.Window = W\n.Width = 100\n.Height = 10\n"
       ".Orientation = horizontal\n.Up = BM_None\n.Control = ListView.LV_Files\n))\n");
  auto& scroller = static_cast<Scroller&>(Live("Scroller", "SBH_Files"));
  Window(scroller, 0, 50, 100);
  scroller.Draw();
  EXPECT_EQ(scroller.trackStart, 0);
  EXPECT_EQ(scroller.trackLength, 100);
  EXPECT_EQ(scroller.barEnd, 50);
}

}  // namespace
}  // namespace ui
