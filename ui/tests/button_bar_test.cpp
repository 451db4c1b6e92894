/*
 * Tests a bar that stacks selector buttons and shows one page of hosts at a time. Make builds a
 * fresh engine, loads the text that Bar assembles from the Selector blocks and the case's own
 * lines, and returns the live bar. The tests change it through engine settings or event records,
 * then read the outcome from database attributes, the bar's fields and the probe log. Buttons are
 * real, while windows, pictures, hosts and the tree are probes, so what the bar does to them turns
 * up as log lines to count.
 */
#include "ui/button_bar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fakes/scripted_message_box.h"
#include "ui/button_control.h"
#include "ui/tests/control_fixture.h"

namespace ui {
namespace {

using test::ProbeLog;

// Four 20-high selector buttons with their up and down pictures, a page of probe hosts for each
// (page 1 has two), and a tree that follows the bar's size.
std::string Selector(int index) {
  // The index goes into the button's name and its four picture names, so a log line such as
  // BM_UpOn1.Visible=true tells which selector was drawn, in which place and state.
  std::string n = std::to_string(index);
  return "(Button (B_S" + n + "\n.Height = 20\n.Width = 200\n.State.Up.Passiv = BM_Up" + n +
         "\n.State.Up.Aktiv = BM_UpOn" + n + "\n.State.Down.Passiv = BM_Down" + n +
         "\n.State.Down.Aktiv = BM_DownOn" + n + "\n))\n";
}

// The case's lines go in just before the closing brackets of the ButtonBar block, so they are read
// as attributes of the bar and not of another control.
std::string Bar(const std::string& lines) {
  std::string text = "(Window (W\n.Width = 400\n.Height = 500\n))\n";
  for (int i = 0; i < 4; ++i) text += Selector(i);
  // The tree fills the gap left when page 1 is active: selectors 0 and 1 take 100 to 140,
  // selectors 2 and 3 take 360 to 400, and 140 + 220 = 360.
  text += "(Probe (C_Tree\n.X = 9\n.Y = 140\n.Width = 200\n.Height = 220\n.Scale = y\n"
          ".ScaleControl = BBAR_Outlook\n.Window = W\n))\n";
  text += "(ButtonBar (BBAR_Outlook\n.Window = W\n.X = 9\n.Y = 100\n.Width = 200\n.Height = 300\n";
  for (int i = 0; i < 4; ++i)
    text += "." + std::to_string(i) + ".Selector = Button.B_S" + std::to_string(i) + "\n";
  text += "(0.Host\n: Probe.C_A0\n)\n(1.Host\n: Probe.C_B0\n: Probe.C_B1\n)\n(2.Host\n: Probe.C_C0\n)\n"
          "(3.Host\n: Probe.C_D0\n)\n";
  return text + lines + "))\n";
}

// A page host: a probe that also logs the window it is given.
std::unique_ptr<engine::Control> CreateHost() {
  auto host = test::CreateProbe();
  // CreateProbe installs no handler for Window, so without this one the setting would not reach
  // the log.
  host->attributeHandlers["Window"] = &test::LogSetting;
  return host;
}

class ButtonBarControl : public test::ControlTest {
 protected:
  ButtonBarControl() {
    ButtonBar::Register(registry);
    Button::Register(registry);
    registry.Register("Probe", &CreateHost);
    // With Bitmap as a probe no image files are needed: a picture that is shown just logs its
    // Visible setting.
    for (const char* type : {"Window", "Bitmap"}) registry.Register(type, &test::CreateProbe);
  }
  ButtonBar& Make(const std::string& lines) {
    // Fresh comes first because it replaces the engine; routing and text given earlier would go to
    // the old one. The returned bar belongs to this engine, so don't use it after another Make.
    Fresh();
    WithRouting();
    Load(Bar(lines));
    Live("Probe", "C_Tree");
    return static_cast<ButtonBar&>(Live("ButtonBar", "BBAR_Outlook"));
  }
  // Find gives null for a control that is not live, so ask only about hosts that already are.
  bool Enabled(const std::string& name) { return engines->Find(name)->enabled; }
  int Logged(const std::string& line) {
    return static_cast<int>(std::count(ProbeLog().begin(), ProbeLog().end(), line));
  }
  // Takes the reports in tests that declare no box of their own; tests that count reports make a
  // local one for each case.
  platform::ScriptedMessageBox boxes;
};

TEST_F(ButtonBarControl, SetUpHidesSelectorZeroAndTakesTheBarsMeasures) {
  ButtonBar& bar = Make(".Count = 4\n.Active = 2\n");
  EXPECT_EQ(bar.count, 4);
  EXPECT_EQ(bar.active, 2);
  // Four selectors of 20 each.
  EXPECT_EQ(bar.totalHeight, 80);
  EXPECT_EQ(Get("Button", "B_S0", "Visible"), "false");
  EXPECT_EQ(engines->Find("B_S1"), nullptr);  // no layout yet
  // The saved measures are the baseline that a later resize is compared with.
  EXPECT_EQ(bar.savedX, 9);
  EXPECT_EQ(bar.savedY, 100);
  EXPECT_EQ(bar.savedWidth, 200);
  EXPECT_EQ(bar.savedHeight, 300);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ButtonBarControl, AMissingOrBadCountIsReported) {
  for (const char* lines : {"", ".Count = 0\n", ".Count = -2\n", ".Count = many\n"}) {
    // A new box for each value keeps the reports of earlier cases out of the count.
    platform::ScriptedMessageBox box;
    ButtonBar& bar = Make(lines);
    ASSERT_EQ(box.Shown().size(), 1u) << lines;
    EXPECT_EQ(box.Shown()[0].caption, "Critical Runtime Error");
    EXPECT_EQ(box.Shown()[0].text,
              "Control Debug Message\n\nTyp     : ButtonBar\nName    : BBAR_Outlook\n\n"
              "\"Count\" property missing or invalid");
    EXPECT_LE(bar.count, 0);
  }
}

// Selector Ys, prefixes (U up, D down), the one in "Aktiv", and which pages' hosts are enabled.
TEST_F(ButtonBarControl, LayoutStacksSelectorsAroundTheActivePage) {
  const struct {
    int active;
    // The bar spans 100 to 400. With page 1 active, selectors 0 and 1 stack down from 100, and the
    // other two end at the bottom edge: 400 - 2 * 20 = 360, then 380. With -1 all four sit at the
    // bottom, from 400 - 80 = 320.
    int ys[4];
    const char* prefixes;
    int aktiv;  // -1: none
  } cases[] = {
      {1, {100, 120, 360, 380}, "UUDD", 1},
      {0, {100, 340, 360, 380}, "UDDD", 0},
      {3, {100, 120, 140, 160}, "UUUU", 3},
      {-1, {320, 340, 360, 380}, "DDDD", -1},
  };
  const char* pages[4][2] = {{"C_A0", nullptr}, {"C_B0", "C_B1"}, {"C_C0", nullptr}, {"C_D0", nullptr}};
  for (const auto& c : cases) {
    // The starting index 9 equals none of the cases, so each Set below is a real change; setting
    // the index already in force would lay nothing out.
    Make(".Count = 4\n.Active = 9\n");
    engines->Set("ButtonBar", "BBAR_Outlook", "Active", std::to_string(c.active));
    for (int i = 0; i < 4; ++i) {
      std::string selector = "B_S" + std::to_string(i);
      SCOPED_TRACE("active " + std::to_string(c.active) + ", " + selector);
      EXPECT_EQ(Get("Button", selector, "Y"), std::to_string(c.ys[i]));
      EXPECT_EQ(Get("Button", selector, "X"), "9");
      EXPECT_EQ(Get("Button", selector, "Window"), "W");
      bool down = c.prefixes[i] == 'D';
      EXPECT_EQ(Get("Button", selector, "Prefix"), down ? "State.Down" : "State.Up");
      EXPECT_EQ(Get("Button", selector, "State"), i == c.aktiv ? "Aktiv" : "Passiv");
      // With page 1 active this gives BM_UpOn1 for selector 1 and BM_Down2 for selector 2.
      std::string shown = (down ? "BM_Down" : "BM_Up") + std::string(i == c.aktiv ? "On" : "") +
                          std::to_string(i) + ".Visible=true";
      EXPECT_EQ(Logged(shown), 1);  // the picture of its place and state, last drawn
      for (const char* host : pages[i]) {
        if (!host) continue;
        EXPECT_EQ(Enabled(host), i == c.active) << host;
        EXPECT_EQ(Logged(std::string(host) + ".Visible=true"), i == c.active ? 1 : 0) << host;
      }
    }
    EXPECT_TRUE(routing.presenters["W"].RepaintPending({0, 0, 400, 500}));
    ProbeLog().clear();
    routing.presenters["W"].pending.clear();
  }
}

TEST_F(ButtonBarControl, TheActivePagesHostsAreGivenTheBarsWindow) {
  Make(".Count = 4\n");
  engines->Set("ButtonBar", "BBAR_Outlook", "Active", "1");
  EXPECT_EQ(Logged("C_B0.Window=W"), 1);
  EXPECT_EQ(Logged("C_B1.Window=W"), 1);
  EXPECT_EQ(Logged("C_A0.Window=W"), 0);
  EXPECT_EQ(Logged("C_B0.Visible=disable"), 1);  // every page is closed first
  EXPECT_EQ(Logged("C_B0.Visible=enable"), 1);
}

TEST_F(ButtonBarControl, TheSameIndexChangesNothingAndVisibleReturnsToPageZero) {
  ButtonBar& bar = Make(".Count = 4\n");
  engines->Set("ButtonBar", "BBAR_Outlook", "Active", "2");
  // Cleared after the first change, so the log can only hold what the repeated index causes.
  ProbeLog().clear();
  engines->Set("ButtonBar", "BBAR_Outlook", "Active", "2");
  EXPECT_TRUE(ProbeLog().empty());
  engines->Set("ButtonBar", "BBAR_Outlook", "Visible", "true");
  EXPECT_EQ(bar.active, 0);
  EXPECT_EQ(Get("Button", "B_S0", "State"), "Aktiv");
  EXPECT_TRUE(Enabled("C_A0"));
  EXPECT_FALSE(Enabled("C_C0"));
  ProbeLog().clear();
  engines->Set("ButtonBar", "BBAR_Outlook", "Visible", "screenupdate");
  EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(ButtonBarControl, AnIndexOutOfRangeIsReportedAndTakenToTheNearestEnd) {
  const struct {
    const char* value;
    // The accepted range is -1 to Count - 1, with -1 meaning no page. Numbers beyond it are
    // reported and clamped, while text is read up to its first non-digit without a report: "page"
    // gives 0 and "2x" gives 2.
    int active;
    int boxes;
  } cases[] = {{"4", 3, 1}, {"17", 3, 1}, {"-5", -1, 1}, {"page", 0, 0}, {"2x", 2, 0}};
  for (const auto& c : cases) {
    platform::ScriptedMessageBox box;
    ButtonBar& bar = Make(".Count = 4\n.Active = 1\n");
    engines->Set("ButtonBar", "BBAR_Outlook", "Active", c.value);
    EXPECT_EQ(bar.active, c.active) << c.value;
    const std::string report =
        "Control Debug Message\n\nTyp     : ButtonBar\nName    : BBAR_Outlook\n\n"
        "active number out of range";
    // Counts by text, so a box about something else would not be taken for the range report.
    EXPECT_EQ(std::count_if(box.Shown().begin(), box.Shown().end(),
                            [&](const auto& shown) { return shown.text == report; }),
              c.boxes)
        << c.value;
    // Exactly one selector is active, or none for -1.
    int aktiv = 0;
    for (int i = 0; i < 4; ++i) aktiv += Get("Button", "B_S" + std::to_string(i), "State") == "Aktiv";
    EXPECT_EQ(aktiv, c.active >= 0 ? 1 : 0) << c.value;
  }
}

TEST_F(ButtonBarControl, AResizeRelaysTheDependantsAndLaysTheSelectorsOutAgain) {
  const struct {
    int kind;
    bool enabled;
    const char* lastSelectorY;  // 380 unchanged, 420 laid out at the new bottom edge
    const char* record;
  } cases[] = {
      {1, true, "420", "C_Tree resize 1 0,0 BBAR_Outlook"},
      {0, true, "380", "C_Tree resize 0 0,0 BBAR_Outlook"},
      {1, false, "380", "C_Tree resize 1 0,0 BBAR_Outlook"},
  };
  for (const auto& c : cases) {
    ButtonBar& bar = Make(".Count = 4\n");
    engines->Set("ButtonBar", "BBAR_Outlook", "Active", "1");
    if (!c.enabled) engines->Set("ButtonBar", "BBAR_Outlook", "Visible", "disable");
    // Only the stored height and the bar's own geometry change here; savedHeight is still 300. The
    // event then finds a growth of 40, which the tree takes on through Scale = y: 220 + 40 = 260.
    bar.SetInt("Height", 340);
    bar.ReadGeometry();
    ProbeLog().clear();
    base::resizeevent record;
    record.kind = c.kind;
    bar.HandleEvent(record);
    SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.enabled ? "" : " disabled"));
    EXPECT_EQ(Get("Probe", "C_Tree", "Height"), "260");
    EXPECT_EQ(Logged(c.record), 1);
    // The new bottom edge is 100 + 340 = 440, so the last selector belongs at 420. It moves only
    // for kind 1 on an enabled bar, although the tree is resized in all three cases.
    EXPECT_EQ(Get("Button", "B_S3", "Y"), c.lastSelectorY);
    EXPECT_EQ(Logged("C_B0.Visible=true"), 0);  // a relayout keeps the page as it is shown
    EXPECT_EQ(bar.savedHeight, 340);
    EXPECT_EQ(bar.scaleMode, 1);
    // The next resize is measured from the new size.
    ProbeLog().clear();
    // Nothing has grown since the first event, so the tree stays at 260; measured from the old 300
    // it would reach 300 itself.
    bar.HandleEvent(record);
    EXPECT_EQ(Get("Probe", "C_Tree", "Height"), "260");
  }
}

TEST_F(ButtonBarControl, ResizeKindsThreeAndFourAreIgnored) {
  ButtonBar& bar = Make(".Count = 4\n");
  bar.SetInt("Height", 340);
  bar.ReadGeometry();
  for (int kind : {3, 4}) {
    base::resizeevent record;
    record.kind = kind;
    bar.HandleEvent(record);
  }
  EXPECT_EQ(Get("Probe", "C_Tree", "Height"), "220");
  // The baseline stays as well, so the growth of 40 is not marked as handled.
  EXPECT_EQ(bar.savedHeight, 300);
}

TEST_F(ButtonBarControl, MousePressAndMoveRecordWhetherThePointerIsInside) {
  ButtonBar& bar = Make(".Count = 4\n");
  base::mousedownevent inside;
  // The bar covers x 9 to 208 and y 100 to 399, so this point is inside and x = 300 below is past
  // its right edge.
  inside.x = 10, inside.y = 150;
  bar.HandleEvent(inside);
  EXPECT_TRUE(bar.mouseInside);
  // The bar only notes the press and leaves it for other controls.
  EXPECT_FALSE(inside.consumed);
  base::mousemoveevent outside;
  outside.x = 300, outside.y = 150;
  bar.HandleEvent(outside);
  EXPECT_FALSE(bar.mouseInside);
}

}  // namespace
}  // namespace ui
