#include "ui/relayout_engine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/tests/control_fixture.h"

namespace ui {
namespace {

using test::ProbeLog;

class Relayout : public test::ControlTest {
 public:
  // One probe control per entry: "Name x y w h [Scale] [ScaleFlag]" in window W.
  struct Box {
    const char* name;
    int x, y, w, h;
    const char* scale = "";
    const char* flag = "";
    const char* window = "W";
  };
 protected:
  Relayout() { registry.Register("Probe", &test::CreateProbe); }

  void Make(const std::vector<Box>& boxes) {
    Fresh();
    std::string text = "(Probe\n";
    for (const Box& b : boxes) {
      text += "(" + std::string(b.name) + "\n.Window = " + b.window + "\n.X = " +
              std::to_string(b.x) + "\n.Y = " + std::to_string(b.y) + "\n.Width = " +
              std::to_string(b.w) + "\n.Height = " + std::to_string(b.h) + "\n";
      if (*b.scale) text += ".Scale = " + std::string(b.scale) + "\n";
      if (*b.flag) text += ".ScaleFlag = " + std::string(b.flag) + "\n";
      text += ")\n";
    }
    Load(text + ")\n");
    for (const Box& b : boxes) Live("Probe", b.name);
    ProbeLog().clear();
  }
  void Run(int dx, int dy, int redraw = 2) {
    RelayoutEngine relayout(*engines, dx, dy);
    relayout.SetTarget("W");
    relayout.SetRedrawMode(redraw);
    relayout.Run();
  }
  // The stored geometry "x,y,w,h".
  std::string Geometry(const std::string& name) {
    return Get("Probe", name, "X") + "," + Get("Probe", name, "Y") + "," +
           Get("Probe", name, "Width") + "," + Get("Probe", name, "Height");
  }
  size_t Count(const std::string& line) {
    return std::count(ProbeLog().begin(), ProbeLog().end(), line);
  }
};

TEST_F(Relayout, SharesAChangeAmongTheStretchedControlsOfARow) {
  const struct {
    int dx;
    const char* a;
    const char* b;
    const char* c;
    const char* fixed;
  } cases[] = {
      {7, "0,0,12,10", "12,0,12,10", "24,0,13,10", "37,0,5,10"},
      {-7, "0,0,8,10", "8,0,8,10", "16,0,7,10", "23,0,5,10"},
      // Shares wider than the controls: none jumps past a stretched one not yet moved.
      {60, "0,0,30,10", "30,0,30,10", "60,0,30,10", "90,0,5,10"},
  };
  for (const auto& c : cases) {
    Make({{"A", 0, 0, 10, 10, "x"}, {"B", 10, 0, 10, 10, "x"}, {"C", 20, 0, 10, 10, "x"},
          {"D", 30, 0, 5, 10}});
    Run(c.dx, 0);
    EXPECT_EQ(Geometry("A"), c.a) << c.dx;
    EXPECT_EQ(Geometry("B"), c.b) << c.dx;
    EXPECT_EQ(Geometry("C"), c.c) << c.dx;
    EXPECT_EQ(Geometry("D"), c.fixed) << c.dx;
  }
}

TEST_F(Relayout, ALowerControlAtTheSameXTakesNoShareWhileTheUpperSpansIt) {
  Make({{"Upper", 0, 0, 100, 50, "x"}, {"Lower", 0, 20, 100, 10, "x"},
        {"Below", 0, 60, 100, 10, "x"}});
  Run(9, 0);
  EXPECT_EQ(Geometry("Upper"), "0,0,109,50");
  EXPECT_EQ(Geometry("Lower"), "0,20,100,10");
  EXPECT_EQ(Geometry("Below"), "0,60,109,10");  // the upper one ended above its row
}

TEST_F(Relayout, AStretchedControlThatWouldShrinkBelowZeroAsksTheSplitPanelsForRoom) {
  Make({{"Narrow", 0, 0, 10, 10, "x"}, {"SPV_LEFT", 0, 900, 1, 1, "off"},
        {"SPV_RIGHT", 0, 950, 1, 1, "off"}});
  Run(-30, 0);
  EXPECT_EQ(Geometry("Narrow"), "0,0,10,10");
  // Once in the dry pass and once in the real one.
  EXPECT_EQ(Count("SPV_LEFT.Move=-40"), 2u);
  EXPECT_EQ(Count("SPV_RIGHT.Move=-40"), 2u);
  EXPECT_EQ(Get("Probe", "SPV_LEFT", "Move"), "-40");
}

TEST_F(Relayout, TheNoMoveFlagHoldsAControlInThePassesThatDoNotStretchIt) {
  Make({{"Spring", 0, 0, 100, 100, "xy"},
        {"Stretchy", 20, 20, 10, 10, "x", "nm"},
        {"Pinned", 40, 40, 10, 10, "", "nm"},
        {"Follower", 40, 60, 10, 10}});
  Run(10, 10);
  EXPECT_EQ(Geometry("Spring"), "0,0,110,110");
  // Its row shares the change with the spring (10 / 2, the last one the rest); the spring's
  // share recorded in the row above moves it.
  EXPECT_EQ(Geometry("Stretchy"), "30,20,15,10");  // not moved in the y pass
  EXPECT_EQ(Geometry("Pinned"), "40,40,10,10");
  EXPECT_EQ(Geometry("Follower"), "50,70,10,10");
}

TEST_F(Relayout, GlueRulesTakeTheReferenceGeometryInTheirPass) {
  const struct {
    const char* scale;
    const char* geometry;
  } cases[] = {
      {"x:W_A.x,y:W_A.yh", "20,12,5,40"},  // W_A has moved to 20 in x; Y and Height from W_A
      {"W_A.W", "60,50,25,5"},             // the width grows by dx in each of the two passes
      {",W_A.x", "60,50,5,5"},             // a leading comma ends the list at once
      {"W_A.x,,W_A.y", "20,50,5,5"},       // the empty item ends the list
      {"q:W_A.x", "60,50,5,5"},            // an unknown axis applies in no pass
      {"Nobody.xywh", "60,50,5,5"},        // no live reference
      {"W_A", "60,50,5,5"},                // no flags
  };
  for (const auto& c : cases) {
    Make({{"Spring", 0, 0, 5, 100, "x"}, {"W_A", 10, 12, 30, 40},
          {"Glued", 50, 50, 5, 5, c.scale}});
    Run(10, 5);
    EXPECT_EQ(Geometry("Glued"), c.geometry) << c.scale;
  }
}

TEST_F(Relayout, ResizeRecordsDrawOnlyInTheLastPass) {
  const struct {
    int dx, dy, redraw;
    std::vector<std::string> records;
  } cases[] = {
      {4, 0, 2, {"A resize 1 4,0 W"}},
      {0, 4, 2, {"A resize 1 0,0 W"}},
      {4, 4, 2, {"A resize 0 4,0 W", "A resize 1 4,0 W"}},
      {4, -4, 2, {"A resize 0 4,0 W", "A resize 1 4,0 W"}},  // the height's pass first
      {4, 4, 0, {"A resize 0 4,0 W", "A resize 0 4,0 W"}},
  };
  for (const auto& c : cases) {
    Make({{"A", 0, 0, 10, 10}});
    Run(c.dx, c.dy, c.redraw);
    EXPECT_EQ(ProbeLog(), c.records) << c.dx << "," << c.dy << " mode " << c.redraw;
  }
}

// A column spring that ends at y 50, a height spring at y 20, and a button inside the column
// that a taller window moves below the column spring's end.
const std::vector<Relayout::Box> kColumn = {
    {"Column", 0, 0, 100, 50, "x"}, {"Rows", 0, 20, 1000, 40, "y"}, {"Button", 60, 40, 10, 10}};

TEST_F(Relayout, AChangeAndTheOppositeChangeGiveBackTheStart) {
  const struct {
    int dx, dy;
    const char* button;  // between the two runs
  } cases[] = {{10, 15, "70,55,10,10"}, {10, -15, "70,25,10,10"},
               {-10, 15, "50,55,10,10"}, {-10, -15, "50,25,10,10"}};
  for (const auto& c : cases) {
    Make(kColumn);
    Run(c.dx, c.dy);
    EXPECT_EQ(Geometry("Button"), c.button) << c.dx << "," << c.dy;
    Run(-c.dx, -c.dy);
    EXPECT_EQ(Geometry("Column"), "0,0,100,50") << c.dx << "," << c.dy;
    EXPECT_EQ(Geometry("Rows"), "0,20,1000,40") << c.dx << "," << c.dy;
    EXPECT_EQ(Geometry("Button"), "60,40,10,10") << c.dx << "," << c.dy;
  }
}

// A window's layout follows its size, whatever sizes came between: first taller, then wider
// (the button, below the column spring by then, still moves with its column), then back;
// each step has the button draw once more.
TEST_F(Relayout, AWindowLayoutIsAFunctionOfTheWindowSize) {
  Make(kColumn);
  WindowLayout layout;
  const struct {
    int width, height, dx, dy;
    const char* button;
    const char* drawn;  // the record that has the button draw again
  } steps[] = {{100, 60, 0, 30, "60,70,10,10", "Button resize 1 0,0 W"},
               {100, 90, 10, 0, "70,70,10,10", "Button resize 1 10,0 W"},
               {110, 90, -10, -30, "60,40,10,10", "Button resize 1 -10,0 W"}};
  for (const auto& s : steps) {
    ProbeLog().clear();
    layout.Resize(*engines, "W", s.width, s.height, s.dx, s.dy);
    EXPECT_EQ(Geometry("Button"), s.button) << s.width + s.dx << "x" << s.height + s.dy;
    EXPECT_EQ(Count(s.drawn), 1u) << s.width + s.dx << "x" << s.height + s.dy;
  }
}

// What moved the controls besides the window's resizes (a split bar) is kept: their geometry
// becomes the new base.
TEST_F(Relayout, AWindowLayoutKeepsWhatOthersMoved) {
  Make(kColumn);
  WindowLayout layout;
  layout.Resize(*engines, "W", 100, 60, 10, 0);
  engine::Control& button = Live("Probe", "Button");
  button.x += 5;
  layout.Resize(*engines, "W", 110, 60, -10, 0);
  EXPECT_EQ(Geometry("Button"), "65,40,10,10");
}

// Back at its base size the layout stands as it was stored, even after a change that one
// column could not take (it kept its width): the way back does not hand that column a share.
TEST_F(Relayout, BackAtItsBaseSizeAWindowLayoutPutsBackTheStoredRectangles) {
  Make({{"A", 0, 0, 30, 50, "x"}, {"B", 30, 0, 100, 50, "x"}, {"Button", 140, 10, 10, 10}});
  WindowLayout layout;
  layout.Resize(*engines, "W", 150, 50, -70, 0);
  EXPECT_EQ(Geometry("A"), "0,0,30,50");
  layout.Resize(*engines, "W", 80, 50, 70, 0);
  EXPECT_EQ(Geometry("A"), "0,0,30,50");
  EXPECT_EQ(Geometry("B"), "30,0,100,50");
  EXPECT_EQ(Geometry("Button"), "140,10,10,10");
  EXPECT_EQ(Count("Button resize 1 70,0 W"), 1u);  // drawn where it stands
}

TEST_F(Relayout, TheResizedWindowItselfIsWrittenBackButGetsNoRecord) {
  Make({{"W", 0, 0, 100, 100, "xy"}, {"A", 10, 10, 10, 10}});
  Run(5, 0);
  EXPECT_EQ(Geometry("W"), "0,0,105,100");
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"A resize 1 5,0 W"}));
}

TEST_F(Relayout, NoChangeCollectsAndWritesNothing) {
  Make({{"A", 0, 0, 10, 10, "x"}});
  engines->MainDatabase().SetAbsolute("Probe.A.X", "33");
  Run(0, 0);
  EXPECT_EQ(Get("Probe", "A", "X"), "33");
  EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(Relayout, SelectionByWindowRectangleOrScaleOwner) {
  auto box = [](const char* name, const char* window, int x, int width, const char* extra) {
    return "(Probe (" + std::string(name) + "\n.Window = " + window + "\n.X = " +
           std::to_string(x) + "\n.Y = " + std::to_string(x) + "\n.Width = " +
           std::to_string(width) + "\n.Height = 10\n" + extra + "))\n";
  };
  Load(box("Owned", "W", 0, 10, ".ScaleControl = BB\n") + box("Other", "V", 0, 10, "") +
       box("Off", "W", 0, 10, ".Child = true\n") + box("Inside", "W", 20, 10, "") +
       box("Outside", "W", 20, 90, ""));
  for (const char* name : {"Owned", "Other", "Off", "Inside", "Outside"}) Live("Probe", name);
  const struct {
    const char* target;
    bool rect, windowTest;
    std::vector<std::string> moved;
  } cases[] = {
      {"W", false, false, {"Inside", "Outside"}},
      {"W", true, true, {"Inside"}},
      {"BB", true, false, {"Owned"}},
  };
  for (const auto& c : cases) {
    ProbeLog().clear();
    RelayoutEngine relayout(*engines, 0, 3);
    relayout.SetTarget(c.target);
    if (c.rect) relayout.SetRect(0, 0, 50, 50);
    relayout.SetWindowTest(c.windowTest);
    relayout.Run();
    std::vector<std::string> moved;
    for (const std::string& line : ProbeLog()) moved.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(moved, c.moved) << c.target;
  }
}

TEST_F(Relayout, TheOffsetMovesEveryCollectedControlAfterThePasses) {
  Make({{"A", 0, 0, 10, 10, "x"}, {"B", 20, 0, 10, 10}});
  RelayoutEngine relayout(*engines, 4, 0);
  relayout.SetTarget("W");
  relayout.SetOffset(100, 7);
  relayout.Run();
  EXPECT_EQ(Geometry("A"), "100,7,14,10");
  EXPECT_EQ(Geometry("B"), "124,7,10,10");
}

}  // namespace
}  // namespace ui
