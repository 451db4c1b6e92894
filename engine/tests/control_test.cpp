/*
 * Exercises the behaviour that controls share, whatever their type. A test writes a section into
 * the main database and creates the control, which reads its settings from there and subscribes to
 * its window's events; attribute values and event records are then handed to it. Results are seen
 * in three places: the database, the shared log of the probe controls, and the fake routing that
 * stands for the window layer. Creation has to come after the parsing, because some settings are
 * taken over just once.
 */
#include "engine/control.h"

#include <gtest/gtest.h>

#include "platform/fakes/scripted_message_box.h"
#include "test_support.h"

namespace {

using enginetest::Log;
using engine::Control;
using Lines = std::vector<std::string>;

class ControlBase : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    // Has to happen before a control is created, since a control with a window subscribes during
    // its creation.
    engine.SetRouting(&routing);
  }
  // Stores the lines below Probe.<name> and creates the control.
  Control& Make(const std::string& name, const std::string& lines, const std::string& type = "Probe") {
    // The line break after the given lines is needed: a value runs to the end of its line and
    // would otherwise swallow the closing parentheses.
    enginetest::ParseInto(engine.MainDatabase(), "(" + type + " (" + name + "\n" + lines + "\n))\n");
    return engine.FindOrCreate(type, name);
  }

  platform::ScriptedMessageBox boxes;
  // The engine is given a pointer to this object, so it is declared first and outlives the engine.
  enginetest::FakeRouting routing;
  engine::ControlEngine engine{enginetest::ProbeRegistry()};
};

TEST_F(ControlBase, ScaleModeAndFlagsFromTheSection) {
  // Scale is matched word for word and in lower case: no entry gives 1, x 2, y 3, xy 4, off 0, and
  // other text such as "XY" or "x+10" gives 5. Child = true overrides the result with 0. The flag
  // is exact too: "nm" followed by a blank does not count.
  const std::tuple<std::string, int, bool> cases[] = {
      {"", 1, false},
      {".Scale = x", 2, false},
      {".Scale = y", 3, false},
      {".Scale = xy", 4, false},
      {".Scale = off", 0, false},
      {".Scale = XY", 5, false},
      {".Scale = x+10", 5, false},
      {".Scale = xy\n.Child = true", 0, false},
      {".Child = true", 0, false},
      {".ScaleFlag = nm", 1, true},
      {".ScaleFlag = nm ", 1, false},
  };
  int n = 0;
  for (const auto& [lines, mode, noMove] : cases) {
    // Each case needs a name of its own, because FindOrCreate would return the control already
    // made, with the mode read from the earlier lines.
    Control& c = Make("P_" + std::to_string(n++), lines);
    EXPECT_EQ(c.scaleMode, mode) << lines;
    EXPECT_EQ(c.noMove, noMove) << lines;
  }
  EXPECT_EQ(Make("P_owner", ".ScaleControl = SPV_1\n.Scale = x+1").scaleOwner, "SPV_1");
}

TEST_F(ControlBase, GetTakesADirectChildAndGetPathWalks) {
  Control& c = Make("P_1", ".Font.Name = Tahoma\n.X = 12abc\n.Y = -3");
  // The reader splits .Font.Name into two levels, while Get looks for one child whose key is the
  // whole text "Font.Name". GetPath goes down level by level and finds it.
  EXPECT_EQ(c.Get("Font.Name"), "");
  EXPECT_EQ(c.GetPath("Font.Name"), "Tahoma");
  EXPECT_EQ(c.GetPath("Font.Size"), "");
  // Numbers are read from the leading digits and the rest is ignored, so "12abc" gives 12.
  EXPECT_EQ(c.x, 12);
  EXPECT_EQ(c.y, -3);
  c.Set("Font.Size", "14");  // one key with a dot
  EXPECT_EQ(c.Get("Font.Size"), "14");
  EXPECT_EQ(c.GetPath("Font.Size"), "");
  // SetPath writes to Size below Font and leaves the child keyed "Font.Size" alone. Both now exist
  // side by side, so a value has to be read with the counterpart of the call that wrote it.
  c.SetPath("Font.Size", "16");
  EXPECT_EQ(c.GetPath("Font.Size"), "16");
  c.SetInt("Width", -42);
  EXPECT_EQ(engine.Get("Probe", "P_1", "Width"), "-42");
}

TEST_F(ControlBase, ListsAndChildren) {
  Control& c = Make("P_1", "(Items\n: a\n: b\n)\n(Rows (r1\n.V = 1\n) (r2\n.V = 2\n))");
  EXPECT_EQ(c.GetList("Items"), (Lines{"a", "b"}));
  EXPECT_TRUE(c.GetList("Missing").empty());
  // Writes the address into both rows and creates the levels that are not there yet; neither row
  // had a Mark before.
  c.SetInEachChild("Rows", "Mark.On", "yes");
  Lines seen;
  c.ForEachChild("Rows", [&](Control& self, engine::AttributeNode& row) {
    seen.push_back(self.name + ":" + row.key + ":" + row.ChildValue("V") + ":" +
                   row.FindAddress("Mark.On")->value);
  });
  EXPECT_EQ(seen, (Lines{"P_1:r1:1:yes", "P_1:r2:2:yes"}));
  auto items = c.GetItems("Items");
  // Items without a name are keyed by a number of eight digits that starts at 1.
  EXPECT_EQ(items.fullAddress, "Probe.P_1.Items.00000001");
  EXPECT_EQ(items.value, "a");
}

TEST_F(ControlBase, SzeneCreatesItsWindowAndStoresVisible) {
  Make("S_1", ".Window = W_9", "Szene");
  ASSERT_NE(engine.Find("W_9"), nullptr);
  // W_9 has no section in the text, yet it is live and its Visible is on file, so creating the
  // scene alone did both.
  EXPECT_EQ(engine.Get("Window", "W_9", "Visible"), "true");
}

TEST_F(ControlBase, VisibleRulesOfADisabledControl) {
  Control& c = Make("P_1", "");
  Log().clear();
  // While the control is disabled, "true" and "screenupdate" are swallowed, but "other" still gets
  // through. After "enable" the next "true" is delivered again, so four of the six values reach
  // the log.
  for (const char* value : {"disable", "true", "screenupdate", "other", "enable", "true"})
    c.HandleAttribute("Visible", value);
  EXPECT_EQ(Log(), (Lines{"P_1.Visible=disable", "P_1.Visible=other", "P_1.Visible=enable",
                          "P_1.Visible=true"}));
  EXPECT_TRUE(c.enabled);
}

TEST_F(ControlBase, HitTestIsHalfOpenAndIgnoresDisabledControls) {
  Control& c = Make("P_1", ".X = 10\n.Y = 20\n.Width = 30\n.Height = 40");
  // The left and top edges belong to the control, the right and bottom ones do not: with X 10 and
  // Width 30 the columns 10 to 39 hit, and 40 misses.
  const std::tuple<int, int, bool> cases[] = {
      {10, 20, true}, {39, 59, true}, {40, 20, false}, {10, 60, false}, {9, 20, false}, {10, 19, false},
  };
  for (const auto& [px, py, inside] : cases) {
    EXPECT_EQ(c.HitTest(px, py), inside) << px << "," << py;
    EXPECT_EQ(c.mouseInside, inside);
  }
  c.HitTest(15, 25);
  c.HandleAttribute("Visible", "disable");
  // For a disabled control the test returns before it touches mouseInside. The flag keeps its last
  // value even for a point far outside, so it must not be read as the present mouse position.
  EXPECT_FALSE(c.HitTest(15, 25));
  EXPECT_TRUE(c.mouseInside);  // kept
  EXPECT_FALSE(c.HitTest(100, 100));
  EXPECT_TRUE(c.mouseInside);
}

TEST_F(ControlBase, TrackHoverGivesEachEdgeOnce) {
  Control& c = Make("P_1", ".Width = 10\n.Height = 10");
  struct Step {
    int px;
    bool entered, left;
  };
  // Both flags are set anew at each step and report a change, not a state: 5 enters, 6 is still
  // inside and reports nothing, 50 leaves, 60 reports nothing, and 5 enters again.
  const Step steps[] = {{5, true, false}, {6, false, false}, {50, false, true},
                        {60, false, false}, {5, true, false}};
  for (const auto& step : steps) {
    // The return value is true outside the control as well, so it does not say whether the mouse
    // is over it.
    EXPECT_TRUE(c.TrackHover(step.px, 5));
    EXPECT_EQ(c.enteredEdge, step.entered) << step.px;
    EXPECT_EQ(c.leftEdge, step.left) << step.px;
  }
}

TEST_F(ControlBase, ControlWithoutWindowTriesToSubscribeAgainAtEverySetting) {
  Control& c = Make("P_1", "(Events\n: MouseDown\n)");
  // Without a Window attribute there is nothing to subscribe to. The attempt fails quietly and is
  // repeated with the next attribute that arrives.
  c.HandleAttribute("Text", "a");
  EXPECT_FALSE(c.subscribed);
  EXPECT_TRUE(routing.subscriptions.empty());
  c.Set("Window", "W_Late");
  // The attribute itself does not matter; handling any one now finds the window, creates W_Late
  // and completes the subscription.
  c.HandleAttribute("Text", "b");
  EXPECT_TRUE(c.subscribed);
  EXPECT_NE(engine.Find("W_Late"), nullptr);
  EXPECT_EQ(routing.ClassesOf("P_1").front(), base::EventClass::MouseDown);
}

TEST_F(ControlBase, EventsListSkipsUnknownWordsAndDuplicates) {
  Make("P_1", ".Window = W_1\n(Events\n: QuickTip\n: Nonsense\n: KeyDown\n: KeyDown\n)");
  using base::EventClass;
  // The listed words come first in their own order, with the unknown one skipped and the repeated
  // one taken once. Resize, Move, Update and Menu follow although the section does not ask for
  // them.
  EXPECT_EQ(routing.ClassesOf("P_1"),
            (std::vector<EventClass>{EventClass::QuickTip, EventClass::KeyDown, EventClass::Resize,
                                     EventClass::Move, EventClass::Update, EventClass::Menu}));
}

TEST_F(ControlBase, GetWindowWithoutWindowAttributeGivesNone) {
  Control& c = Make("P_1", ".Text = x");
  size_t live = engine.LiveCount();
  testing::internal::CaptureStdout();
  EXPECT_EQ(c.GetWindow(), nullptr);
  EXPECT_EQ(c.GetSurface(), nullptr);
  c.Invalidate();
  EXPECT_FALSE(c.CaptureMouse());
  // Four calls run without a window, but the captured text holds a single line, so three of them
  // fail in silence.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "FATAL : get_gc -> window not found forP_1\n");
  EXPECT_EQ(engine.LiveCount(), live);
  // The empty window name must not be used to create a control, which would then live under the
  // name "".
  EXPECT_EQ(engine.Find(""), nullptr);
  EXPECT_TRUE(routing.invalidated.empty());
}

TEST_F(ControlBase, WindowCallsReachTheWindowLayer) {
  Control& a = Make("P_1", ".Window = W_1\n.X = 1\n.Y = 2\n.Width = 3\n.Height = 4");
  Control& b = Make("P_2", ".Window = W_1");
  a.GetSurface();
  EXPECT_EQ(routing.surfaceAsked, Lines{"W_1"});
  a.Invalidate();
  EXPECT_EQ(routing.invalidated, Lines{"W_1 1,2,3,4"});
  EXPECT_TRUE(a.CaptureMouse());
  // A capture is refused even to the control that already holds it. P_2 can neither take nor
  // release it until P_1 has let go.
  EXPECT_FALSE(a.CaptureMouse());
  EXPECT_FALSE(b.CaptureMouse());
  EXPECT_FALSE(b.ReleaseMouse());
  EXPECT_TRUE(a.ReleaseMouse());
  EXPECT_TRUE(b.CaptureMouse());
}

TEST_F(ControlBase, AttachTakesOnlyLiveControls) {
  Control& list = Make("P_List", "");
  list.HandleAttribute("Attach", "P_Later");
  // The name is not remembered for later: once P_Later lives, it has to be attached again.
  // Attaching it twice still gives one member.
  EXPECT_EQ(list.attachGroup.Size(), 0u);
  Make("P_Later", "");
  list.HandleAttribute("Attach", "P_Later");
  list.HandleAttribute("Attach", "P_Later");
  EXPECT_EQ(list.attachGroup.Size(), 1u);
}

TEST_F(ControlBase, MissingSectionIsReportedAndTheControlWorksAllTheSame) {
  Control& c = engine.FindOrCreate("Probe", "P_None");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Critical Runtime Error");
  EXPECT_EQ(boxes.Shown()[0].text,
            "Control Debug Message\n\nTyp     : Probe\nName    : P_None\n\n"
            "init : control db section not");
  EXPECT_EQ(c.Get("Text"), "");
  // Despite the report the control has a section to write to, and the engine reads the same value
  // under Probe.P_None.
  c.Set("Text", "answer");
  EXPECT_EQ(c.Get("Text"), "answer");
  EXPECT_EQ(engine.Get("Probe", "P_None", "Text"), "answer");
  // With false as its first argument the message raises no box, so the count stays at one.
  c.DebugMessage(false, "quiet");
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(ControlBase, HandleEventUsesTheTableByTheRecordsClass) {
  Control& c = Make("P_1", "");
  base::mousedownevent press;
  press.x = 4;
  press.y = 5;
  EXPECT_TRUE(c.HandleEvent(press));
  base::mouseupevent release;
  // The probe has a handler for the press but none for the release. A record without a handler
  // answers false and leaves the log as it was.
  EXPECT_FALSE(c.HandleEvent(release));
  EXPECT_EQ(Log().back(), "P_1 press 4,5");
}

TEST_F(ControlBase, UpdateRecordShowsOrdinaryControlsOnly) {
  Control& probe = Make("P_1", "");
  Control& child = Make("P_2", ".Child = true");
  Control& window = Make("W_1", "", "Window");
  Log().clear();
  base::updateevent update;
  // The child and the window get the same record and show nothing; it makes just the ordinary
  // control visible.
  for (Control* c : {&probe, &child, &window}) c->HandleEvent(update);
  EXPECT_EQ(Log(), Lines{"P_1.Visible=true"});
  // The update stores Visible as well as delivering it, unlike the menu's Visible in the next
  // test.
  EXPECT_EQ(engine.Get("Probe", "P_1", "Visible"), "true");
}

TEST_F(ControlBase, MenuRecordOpensTheControlsMenuAtThePoint) {
  enginetest::ParseInto(engine.MainDatabase(), "(Menu (M_List\n.View = PopUp.PU_Menu\n))\n");
  Control& list = Make("P_List", ".Window = W_1\n.Menu = M_List\n.Width = 100\n.Height = 100");
  Control& plain = Make("P_Plain", ".Window = W_1\n.Width = 100\n.Height = 100");
  Log().clear();
  base::menuevent menu;
  menu.x = 40;
  menu.y = 60;
  // A control without a Menu attribute does nothing at all with the record; it does not even take
  // the focus.
  plain.HandleEvent(menu);
  EXPECT_TRUE(Log().empty());
  list.HandleEvent(menu);
  // The order matters: the window gives the control the focus, the control gets a press at the
  // point so that it can react to the row under the mouse, and then the pop-up is created and
  // placed. Visible comes last, when X and Y are set, and carries the menu's name with the list as
  // the caller.
  EXPECT_EQ(Log(), (Lines{"W_1.SetFokus=P_List", "P_List press 40,60", "PU_Menu.Engine=new",
                          "PU_Menu.X=40", "PU_Menu.Y=60", "PU_Menu.Visible=M_List <- Probe.P_List"}));
  EXPECT_EQ(engine.Get("PopUp", "PU_Menu", "Visible"), "");  // delivered, not stored
  Log().clear();
  // Column 140 lies outside the width of 100, so the control ignores the record completely.
  menu.x = 140;
  list.HandleEvent(menu);
  EXPECT_TRUE(Log().empty());
}

// A View that is no Type.Name: the control still takes the focus and the press, and no menu
// shows (no control is made from the half of a name).
TEST_F(ControlBase, AMenuViewWithoutADotShowsNothing) {
  // The three forms have no dot, no name after it, and no type before it.
  for (const char* view : {"PU_Menu", "PopUp.", ".PU_Menu"}) {
    enginetest::ParseInto(engine.MainDatabase(),
                          std::string("(Menu (M_Bad\n.View = ") + view + "\n))\n");
    // M_Bad is parsed again in each round and its new View replaces the last one, while P_Bad is
    // the same live control from the second round on.
    Control& list = Make("P_Bad", ".Window = W_1\n.Menu = M_Bad\n.Width = 100\n.Height = 100");
    Log().clear();
    base::menuevent menu;
    menu.x = 40;
    menu.y = 60;
    list.HandleEvent(menu);
    EXPECT_EQ(Log(), (Lines{"W_1.SetFokus=P_Bad", "P_Bad press 40,60"})) << view;
    EXPECT_EQ(engine.Find("PU_Menu"), nullptr) << view;
  }
}

}  // namespace
